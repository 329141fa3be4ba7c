// JSON objects and arrays written member by member, with their braces, commas and keys: the
// package pages and the latest builds print their records with them. Keys are the program's
// own literals; texts go through json(), and an absent text is written as null.
#pragma once

#include <optional>
#include <string_view>

#include "json_output.h"
#include "output.h"
#include "record_text.h"

// A text as a JSON string, or null when absent.
inline void printJsonText(const OptionalText& value) {
    if (value)
        emitJson("%s", json(*value));
    else
        emitJson("null");
}

// "{" when made, "}" when it ends; each member is preceded by the comma it needs.
class JsonObject {
  public:
    JsonObject() { emitJson("{"); }
    ~JsonObject() { emitJson("}"); }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    JsonObject& text(const char* key, const OptionalText& value) {
        this->key(key);
        printJsonText(value);
        return *this;
    }
    JsonObject& text(const char* key, std::string_view value) {
        this->key(key);
        emitJson("%s", json(value));
        return *this;
    }
    JsonObject& text(const char* key, const std::string& value) {
        return text(key, std::string_view(value));
    }
    JsonObject& text(const char* key, const char* value) { return text(key, optionalText(value)); }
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

// "[" when made, "]" when it ends; next() before each element writes the comma it needs.
class JsonArray {
  public:
    JsonArray() { emitJson("["); }
    ~JsonArray() { emitJson("]"); }
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;

    void next() { comma_.next(); }
    void text(const OptionalText& value) {
        next();
        printJsonText(value);
    }

  private:
    JsonSeparator comma_;
};
