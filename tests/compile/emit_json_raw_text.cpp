// Must not compile: a raw text in a %s of emitJson, without the JSON string's escaping.
#include "output.h"

void printName(const char* name) {
    emitJson(R"({"name":%s})", name);
}
