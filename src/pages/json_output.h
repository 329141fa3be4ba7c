// Pieces the JSON replies of the pages share: the commas between members printed one by one.
#pragma once

#include <string>
#include <vector>

#include "output.h"

// Writes the comma before each member of a JSON array or object but the first.
class JsonSeparator {
  public:
    void next() {
        if (!first_) emitJson(",");
        first_ = false;
    }

  private:
    bool first_ = true;
};

// A JSON array of strings.
inline void printJsonStrings(const std::vector<std::string>& texts) {
    emitJson("[");
    JsonSeparator comma;
    for (const std::string& text : texts) {
        comma.next();
        emitJson("%s", json(text));
    }
    emitJson("]");
}
