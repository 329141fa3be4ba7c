// Must not compile: a raw text in a %s of emit, without the escaping of its place.
#include "output.h"

void printName(const char* name) {
    emit("<name>%s</name>", name);
}
