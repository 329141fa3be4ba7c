// The UTF-8 check and the Latin-1 reading of texts that fail it.
#include <gtest/gtest.h>

#include "utf8.h"

namespace {

// The texts are views with their own length, so a NUL byte inside one does not end it. For valid
// texts the converted field stays empty and is not compared.
struct Utf8Case {
    const char* what;
    std::string_view text;
    bool valid;
    // What fromLatin1IfInvalid gives for an invalid text.
    std::string_view converted;
};

using namespace std::string_view_literals;

// The valid rows hold the first and last characters of the ranges, such as U+0080 and U+07FF for
// two bytes, and U+D7FF and U+E000 on either side of the surrogates. In the conversion bytes 80 to
// BF get C2 in front, and bytes C0 to FF become C3 and the byte less 0x40: C0 AF turns into C3 80
// C2 AF.
const Utf8Case kCases[] = {
    {"empty", ""sv, true, {}},
    {"ASCII with tab, line feed and a C0 control", "gtk2-devel\t1.0\n\x01"sv, true, {}},
    {"2-byte sequences", "caf\xC3\xA9 \xC2\x80 \xDF\xBF"sv, true, {}},
    {"3-byte sequences",
     "\xE0\xA0\x80 \xE2\x82\xAC \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF"sv,
     true,
     {}},
    {"4-byte sequences", "\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"sv, true, {}},
    {"NUL inside the text", "a\0b"sv, true, {}},
    {"overlong 2-byte slash", "a\xC0\xAF"sv, false, "a\xC3\x80\xC2\xAF"sv},
    {"overlong 2-byte lead C1", "\xC1\xBF"sv, false, "\xC3\x81\xC2\xBF"sv},
    {"overlong 3-byte form", "\xE0\x80\xAF"sv, false, "\xC3\xA0\xC2\x80\xC2\xAF"sv},
    {"overlong 4-byte form", "\xF0\x8F\xBF\xBF"sv, false, "\xC3\xB0\xC2\x8F\xC2\xBF\xC2\xBF"sv},
    {"high surrogate", "\xED\xA0\x80"sv, false, "\xC3\xAD\xC2\xA0\xC2\x80"sv},
    {"low surrogate", "\xED\xBF\xBF"sv, false, "\xC3\xAD\xC2\xBF\xC2\xBF"sv},
    {"above U+10FFFF", "\xF4\x90\x80\x80"sv, false, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"sv},
    {"lead byte F5", "\xF5\x80\x80\x80"sv, false, "\xC3\xB5\xC2\x80\xC2\x80\xC2\x80"sv},
    {"2-byte sequence cut at the end", "ab\xC3"sv, false, "ab\xC3\x83"sv},
    {"3-byte sequence cut at the end", "\xE2\x82"sv, false, "\xC3\xA2\xC2\x82"sv},
    {"4-byte sequence cut before ASCII", "\xF0\x9F\x98x"sv, false, "\xC3\xB0\xC2\x9F\xC2\x98x"sv},
    {"lone continuation byte 0x80", "\x80"sv, false, "\xC2\x80"sv},
    {"lone byte 0xFF", "\xFF"sv, false, "\xC3\xBF"sv},
    {"Latin-1 summary", "Testing non-\xDCTF-8 content"sv, false,
     "Testing non-\xC3\x9CTF-8 content"sv},
    {"Latin-1 name", "Ville Skytt\xE4"sv, false, "Ville Skytt\xC3\xA4"sv},
    // One stray byte makes the whole text Latin-1, its valid sequences included.
    {"mixed text", "caf\xC3\xA9 na\xEFve"sv, false, "caf\xC3\x83\xC2\xA9 na\xC3\xAFve"sv},
};

TEST(Utf8, ChecksAndConvertsEachCase) {
    for (const Utf8Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8::isValid(c.text), c.valid);
        const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(c.text);
        if (c.valid) {
            // The message is evaluated only when the expectation fails, which is when there is a
            // value to dereference.
            EXPECT_FALSE(converted) << *converted;
        } else {
            // Has to be an ASSERT, since the lines below dereference the result.
            ASSERT_TRUE(converted);
            EXPECT_EQ(*converted, c.converted);
            // Converting a second time would change nothing, because the result passes the check.
            EXPECT_TRUE(utf8::isValid(*converted));
        }
    }
}

// A result of 0 means that no complete character starts here: the text is empty, begins with a
// continuation byte or is cut short. A loop that advances by the result has to handle 0 itself.
TEST(Utf8, SequenceLengthIsThatOfTheFirstCharacter) {
    EXPECT_EQ(utf8::sequenceLength(""), 0u);
    EXPECT_EQ(utf8::sequenceLength("ab"), 1u);
    EXPECT_EQ(utf8::sequenceLength("\xC3\xA9x"), 2u);
    // The cut sequence behind the first character does not matter; the same lead byte counts
    // below, where it comes first.
    EXPECT_EQ(utf8::sequenceLength("\xE2\x82\xAC\xE2"), 3u);
    EXPECT_EQ(utf8::sequenceLength("\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(utf8::sequenceLength("\x80"), 0u);
    EXPECT_EQ(utf8::sequenceLength("\xE2\x82"), 0u);
}

} // namespace
