// JSON objects and arrays written member by member, with their braces, commas and keys: every
// JSON reply prints its documents with them. Keys are the program's own literals; texts go
// through json(), and a text the database does not hold (absent, a null C string) is written as
// null.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output.h"
#include "record_text.h"

inline void printJsonText(std::string_view value) {
    emitJson("%s", json(value));
}
inline void printJsonText(const std::string& value) {
    printJsonText(std::string_view(value));
}
// A text as a JSON string, or null when absent.
inline void printJsonText(const OptionalText& value) {
    if (value)
        printJsonText(*value);
    else
        emitJson("null");
}
inline void printJsonText(const char* value) {
    if (value)
        printJsonText(std::string_view(value));
    else
        emitJson("null");
}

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

// "{" when made, "}" when it ends; each member is preceded by the comma it needs.
class JsonObject {
  public:
    JsonObject() { emitJson("{"); }
    ~JsonObject() { emitJson("}"); }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    // A text member: a std::string, string_view, C string or OptionalText (null when absent).
    template <class Text> JsonObject& text(const char* key, const Text& value) {
        this->key(key);
        printJsonText(value);
        return *this;
    }
    JsonObject& number(const char* key, long long value) {
        this->key(key);
        emitJson("%lld", value);
        return *this;
    }
    // A number, or null when absent.
    JsonObject& number(const char* key, std::optional<long long> value) {
        if (value) return number(key, *value);
        this->key(key);
        emitJson("null");
        return *this;
    }
    JsonObject& boolean(const char* key, bool value) {
        this->key(key);
        emitJson("%s", jsonBool(value));
        return *this;
    }
    // Writes the key of a member whose value (an object, an array, null) the caller writes next.
    JsonObject& key(const char* key) {
        comma_.next();
        emitJson("%s:", json(key));
        return *this;
    }

  private:
    JsonSeparator comma_;
};

// "[" when made, "]" when it ends; each element is preceded by the comma it needs: next()
// before an element the caller writes, or text() and object(), which write it.
class JsonArray {
  public:
    JsonArray() { emitJson("["); }
    ~JsonArray() { emitJson("]"); }
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;

    void next() { comma_.next(); }
    template <class Text> void text(const Text& value) {
        next();
        printJsonText(value);
    }
    // The next element, an object that ends when the returned one does.
    JsonObject object() {
        next();
        return JsonObject();
    }

  private:
    JsonSeparator comma_;
};
