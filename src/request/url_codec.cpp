// The URL codec of request values: percent and '+' decoding, its inverse encoding, the decoding
// of names as links write them, and the two hexadecimal digit helpers.
#include <cstdlib>
#include <cstring>

#include "url_codec.h"

// Converts request values between their percent-encoded and plain forms. Both decoders and the
// encoder make one pass over the text, writing into a block allocated up front for the longest
// possible result, so their loops need no check for room. url_decode_name tests digits with
// isHexDigit before it calls from_hex, which gives a number for other characters too; url_decode
// relies on a mask instead.
char from_hex(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= '0' && c <= '9') return static_cast<char>(c - '0');
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    return static_cast<char>(c - 'a' + 10);
}

char to_hex(char code) {
    return "0123456789abcdef"[code & 15];
}

char* url_decode(const char* str) {
    if (!str) str = "";
    // Each pass of the loop writes at most one byte for the one or three it reads, so the input
    // length plus the terminator is enough.
    char* decoded = static_cast<char*>(std::malloc(std::strlen(str) + 1));
    if (!decoded) return nullptr;
    char* out = decoded;
    for (const char* in = str; *in;) {
        if (*in == '+') {
            *out++ = ' ';
            ++in;
        } else if (*in != '%') {
            *out++ = *in++;
        } else if (in[1] != '\0' && in[2] != '\0') {
            // The unsigned casts keep the shift on a non-negative value when the character is no
            // digit. "%G1" gives 16 and 1, so 0x101, which the mask cuts to the byte 0x01.
            const auto high = static_cast<unsigned char>(from_hex(in[1]));
            const auto low = static_cast<unsigned char>(from_hex(in[2]));
            *out++ = static_cast<char>(((high << 4) | low) & 0xff);
            in += 3;
        } else {
            ++in; // a '%' without two characters after it is dropped
        }
    }
    *out = '\0';
    return decoded;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

char* url_decode_name(const char* str) {
    if (!str) str = "";
    char* decoded = static_cast<char*>(std::malloc(std::strlen(str) + 1));
    if (!decoded) return nullptr;
    char* out = decoded;
    for (const char* in = str; *in;) {
        // The tests run left to right and the terminator is no digit, so in[2] is read only when
        // in[1] is one.
        if (in[0] == '%' && isHexDigit(in[1]) && isHexDigit(in[2])) {
            *out++ = static_cast<char>((from_hex(in[1]) << 4) | from_hex(in[2]));
            in += 3;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return decoded;
}

char* url_encode(const char* str) {
    if (!str) str = "";
    // The worst case is a text in which every byte becomes "%xx".
    char* encoded = static_cast<char*>(std::malloc(3 * std::strlen(str) + 1));
    if (!encoded) return nullptr;
    char* out = encoded;
    for (const char* in = str; *in; ++in) {
        const auto c = static_cast<unsigned char>(*in);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("-._~", c)) {
            *out++ = *in;
        } else if (c == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = to_hex(static_cast<char>(c >> 4));
            *out++ = to_hex(static_cast<char>(c));
        }
    }
    *out = '\0';
    return encoded;
}
