// Must compile: the fragments of emit_json_*.cpp and emit_xml_raw_text.cpp with each text in the
// wrapper of its language, so that their failures are the wrappers' and not a broken setup.
#include "output.h"

void printName(const char* name, long size) {
    emitJson(R"({"name":%s,"size":%d,"free":%s})", json(name), size, jsonBool(size == 0));
    emitXml("<name>%s</name>", xml(name));
}
