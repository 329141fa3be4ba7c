// UTF-8 checks, and the conversion that makes any text UTF-8 without losing a byte: a text that
// is not valid UTF-8 is read as Latin-1, where every byte is the character of its own value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf8 {

// Length of the well-formed UTF-8 sequence at the start of `s` (1 for an ASCII byte, up to 4),
// or 0 when `s` is empty or starts with a byte that begins none: a continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF or a sequence cut short.
std::size_t sequenceLength(std::string_view s);

// True when the whole of `text` is well-formed UTF-8.
bool isValid(std::string_view text);

// `text` read as Latin-1, written in UTF-8.
std::string fromLatin1(std::string_view text);

// Null when `text` is valid UTF-8 (use it as it is: the common case copies nothing); otherwise
// the whole text read as Latin-1, written in UTF-8.
std::optional<std::string> fromLatin1IfInvalid(std::string_view text);

} // namespace utf8
