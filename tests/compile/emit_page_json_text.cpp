// Must not compile: a JSON string in a fragment of an HTML page.
#include "output.h"

void printName(const char* name) {
    emit("<b>%s</b>", json(name));
}
