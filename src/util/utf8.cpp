// Checking UTF-8 and converting Latin-1 texts to it.
#include "utf8.h"

#include <cstdint>

namespace utf8 {

// The lead byte fixes the length and gives the top bits of the code point, and each continuation
// byte adds six more. Range checks on the result then catch what the byte patterns alone let
// through.
std::size_t sequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    if (b0 < 0xC2) return 0; // continuation byte or overlong lead
    if (b0 < 0xE0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 < 0xF5) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // A longer form than needed shows as too small a value: E0 80 AF decodes to 0x2F, below 0x800.
    // Two-byte forms need no check, since leads C0 and C1 are refused above. F4 90 80 80 gives
    // 0x110000 and fails the upper bound.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return len;
}

bool isValid(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        // The text left is not empty here, so 0 can only mean a malformed sequence.
        const std::size_t len = sequenceLength(text.substr(i));
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string fromLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> fromLatin1IfInvalid(std::string_view text) {
    if (isValid(text)) return std::nullopt;
    return fromLatin1(text);
}

} // namespace utf8
