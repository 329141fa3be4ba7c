// Tests of the URL codec: decoding of '+' and percent escapes (also malformed ones), encoding,
// and the hexadecimal digit helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "escape.h"
#include "url_codec.h"

namespace {

// The codec's results are released with free, so a unique_ptr with its default delete would be
// wrong for them.
struct Freer {
    void operator()(char* p) const { std::free(p); }
};

// The result is copied into the string before `out` frees the buffer. The codec must not return
// null, as a string can't be built from it.
std::string decoded(const char* text) {
    std::unique_ptr<char, Freer> out(url_decode(text));
    return out.get();
}

std::string decodedName(const char* text) {
    std::unique_ptr<char, Freer> out(url_decode_name(text));
    return out.get();
}

std::string encoded(const char* text) {
    std::unique_ptr<char, Freer> out(url_encode(text));
    return out.get();
}

struct CodecCase {
    const char* input;
    const char* expected;
};

TEST(UrlDecode, Cases) {
    // A '%' with fewer than two characters after it is dropped and the rest is decoded as usual:
    // "abc%+" ends in a blank. In "%%41" the escape takes the second '%' and the 4: '%' counts
    // -50, and the low eight bits of -50 * 16 | 4 are 0xe4, which leaves the 1 as text. "%00"
    // decodes to the terminator, so the text seen by the caller ends there.
    const CodecCase cases[] = {
        {"gtk%2B+theme", "gtk+ theme"},
        {"%41%62c", "Abc"},
        {"%c3%A9", "\xc3\xa9"},
        {"a+b", "a b"},
        {"plain", "plain"},
        {"", ""},
        {"abc%", "abc"},
        {"%", ""},
        {"abc%4", "abc4"},
        {"abc%+", "abc "},
        // The two characters after '%' are not checked: 'z' counts 35, and the low eight bits
        // of 35 * 16 | 35 are '3'; '+' counts -44 and 'x' 33, giving 'a'.
        {"%zz", "3"},
        {"%+x", "a"},
        {"%%41", "\xe4"
                 "1"},
        {"%00abc", ""},
        {"%0a%09", "\n\t"},
    };
    for (const CodecCase& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.input;
    // Null is accepted and gives an empty text that must be freed like any other.
    EXPECT_EQ(decoded(nullptr), "");
}

TEST(UrlEncode, Cases) {
    // Letters, digits and "-._~" stay, a blank becomes '+', and other bytes become '%' with two
    // lower-case digits.
    const CodecCase cases[] = {
        {"a b-c.d_e~f", "a+b-c.d_e~f"},
        {"&=/%+", "%26%3d%2f%25%2b"},
        {"\xc3\xa9", "%c3%a9"},
        {"AZaz09", "AZaz09"},
        {"", ""},
    };
    for (const CodecCase& c : cases)
        EXPECT_EQ(encoded(c.input), c.expected) << c.input;
}

TEST(UrlCodec, EncodingEveryByteDecodesBack) {
    std::string all;
    // Starts at 1, since a zero byte would end the C string.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string once = encoded(all.c_str());
    // A byte takes at most three characters, '%' and two digits.
    EXPECT_LE(once.size(), all.size() * 3);
    EXPECT_EQ(decoded(once.c_str()), all);
}

// Names in links: only '%' and two hexadecimal digits are an escape; '+' is a character of
// package names, and any other '%' stays.
TEST(UrlDecodeName, Cases) {
    // Decoding is a single pass: "%25" gives a '%' that isn't read again with the "41" after it.
    const CodecCase cases[] = {
        {"bash%26repository%3Dorvale3%23", "bash&repository=orvale3#"},
        {"gtk+-2.0", "gtk+-2.0"},
        {"/usr/lib/a%20b", "/usr/lib/a b"},
        {"50%", "50%"},
        {"%{name}%zz%4", "%{name}%zz%4"},
        {"a%2541b", "a%41b"},
        {"", ""},
    };
    for (const CodecCase& c : cases)
        EXPECT_EQ(decodedName(c.input), c.expected) << c.input;
    EXPECT_EQ(decodedName(nullptr), "");
}

TEST(UrlDecodeName, ReadsBackEveryNameAsLinksWriteIt) {
    std::vector<std::string> names = {"bash&repository=orvale3#", "a%41b", "%", "%%4", "+ +"};
    // The fixed seed makes the same names on each run, so a failure can be repeated.
    std::mt19937 random(13);
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 12);
        // The literal has twelve characters, which the modulus must match: a larger one would
        // reach the terminator. They are chosen to meet in half escapes, separators and bytes
        // outside ASCII. Lengths run from 0 to 11.
        for (int j = 0; j < length; ++j)
            name += "%4aZ+&=#/ \xff\x01"[random() % 12];
        names.push_back(name);
    }
    for (const std::string& name : names) {
        std::string value;
        escape::appendRequestValue(value, name);
        EXPECT_EQ(decodedName(value.c_str()), name) << value;
        // These characters would end the value early when the link is read, so they have to be
        // written as escapes.
        EXPECT_EQ(value.find_first_of("&=#"), std::string::npos) << value;
    }
}

TEST(HexDigits, FromAndTo) {
    EXPECT_EQ(from_hex('0'), 0);
    EXPECT_EQ(from_hex('9'), 9);
    EXPECT_EQ(from_hex('a'), 10);
    EXPECT_EQ(from_hex('F'), 15);
    // A letter counts on from 'a' as 10 without a check, so 'g' gives 16 and a caller can't take
    // the result as a valid digit.
    EXPECT_EQ(from_hex('g'), 16);
    EXPECT_EQ(to_hex(0), '0');
    // The low four bits alone count: 0x3c gives the digit for 12, and -1, with all bits set, the
    // one for 15.
    EXPECT_EQ(to_hex(0x3c), 'c');
    EXPECT_EQ(to_hex(static_cast<char>(-1)), 'f');
}

} // namespace
