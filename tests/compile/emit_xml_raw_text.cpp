// Must not compile: a raw text in a %s of emitXml, without the XML text's escaping.
#include "output.h"

void printName(const char* name) {
    emitXml("<name>%s</name>", name);
}
