// Must compile: the same fragment with the text wrapped in the escaping of its place, so that
// the failure of emit_raw_text.cpp is the raw text's and not a broken include or setup.
#include "output.h"

void printName(const char* name) {
    emit("<name>%s</name>", html(name));
}
