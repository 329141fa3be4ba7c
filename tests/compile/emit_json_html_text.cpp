// Must not compile: text escaped for an HTML page in a JSON reply (a backslash would end up
// unescaped in the JSON string).
#include "output.h"

void printName(const char* name) {
    emitJson(R"({"name":"%s"})", html(name));
}
