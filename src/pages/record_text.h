// A text read from a database into a page record: absent when the column holds SQL NULL (or the
// column or row is missing), so that each reply can show absence its own way.
#pragma once

#include <optional>
#include <string>

using OptionalText = std::optional<std::string>;

inline OptionalText optionalText(const char* text) {
    return text ? OptionalText(text) : std::nullopt;
}

// The text for the places that take a C string: null when absent.
inline const char* orNull(const OptionalText& text) {
    return text ? text->c_str() : nullptr;
}
