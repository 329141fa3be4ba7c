// The display formatting helpers: signs, tag boxes, permission strings, dates, sizes, escaped
// copies and favicon addresses.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "display.h"

namespace {

// Collects what a callback writes to standard output. The flush moves text still waiting in the
// stdio buffer into the capture before it is read. GoogleTest allows one stdout capture at a time,
// so the callback must not start another.
std::string printed(const std::function<void()>& print) {
    testing::internal::CaptureStdout();
    print();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The signs go out as entities: a raw "<" before a version from a database would open an
// element there.
TEST(PrintRPMFlags, WritesTheSetComparisonSignsInFixedOrder) {
    // The complement row sets every bit except the three comparison bits and expects nothing, and
    // 0x1000 beside the greater bit adds nothing, so other bits in the flags are ignored. The
    // order is less, greater, equal whatever the combination.
    const struct {
        int flags;
        const char* signs;
    } cases[] = {
        {0, ""},
        {RPMSENSE_LESS_BIT | RPMSENSE_GREATER_BIT | RPMSENSE_EQUAL_BIT, "&lt;&gt;="},
        {RPMSENSE_LESS_BIT | RPMSENSE_EQUAL_BIT, "&lt;="},
        {RPMSENSE_GREATER_BIT | RPMSENSE_EQUAL_BIT, "&gt;="},
        {RPMSENSE_EQUAL_BIT, "="},
        {RPMSENSE_LESS_BIT | RPMSENSE_GREATER_BIT, "&lt;&gt;"},
        {~(RPMSENSE_LESS_BIT | RPMSENSE_GREATER_BIT | RPMSENSE_EQUAL_BIT), ""},
        {0x1000 | RPMSENSE_GREATER_BIT, "&gt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printed([&] { printRPMFlags(c.flags); }), c.signs) << c.flags;
}

TEST(PrintTagsLine, BinaryPackageShowsArchitectureTagGroupAndLicence) {
    // The whole output is compared, so a change to a style, a space or the order of the boxes
    // fails here.
    EXPECT_EQ(printed([] { printTagsLine("x86_64", "devel", "System/Libraries", "GPL"); }),
              "<div style='display:inline;color:white;background-color:green'> x86_64 </div>&nbsp;"
              "<div style='display:inline;color:black;background-color:yellow'> devel </div>&nbsp;"
              "<div style='display:inline;color:black;background-color:lightblue'>&nbspSystem/"
              "Libraries&nbsp;</div>&nbsp;"
              "<div style='display:inline;color:black;background-color:orange'>&nbspGPL&nbsp;"
              "</div>");
}

TEST(PrintTagsLine, SourcePackageShowsTheSourceLabelAndEmptyAbsentFields) {
    // A null architecture selects the red "Source" label in place of the green architecture box. A
    // null group or licence keeps its box with only the padding inside, so four boxes appear for
    // every package.
    EXPECT_EQ(printed([] { printTagsLine(nullptr, "devel", nullptr, nullptr); }),
              "<div style='display:inline;color:white;background-color:red'> Source </div>&nbsp;"
              "<div style='display:inline;color:black;background-color:yellow'> devel </div>&nbsp;"
              "<div style='display:inline;color:black;background-color:lightblue'>&nbsp&nbsp;"
              "</div>&nbsp;"
              "<div style='display:inline;color:black;background-color:orange'>&nbsp&nbsp;</div>");
}

TEST(PrintTagsLine, EscapesOutsideText) {
    const std::string out =
        printed([] { printTagsLine("<b>", "t&g", "Dev\"el", "GPL</div><script>"); });
    // The needles include the padding and the tag ends around the value, so a match shows that the
    // escaped text stands inside its box and not merely somewhere in the output.
    EXPECT_NE(out.find("> &lt;b&gt; <"), std::string::npos);
    EXPECT_NE(out.find("> t&amp;g <"), std::string::npos);
    EXPECT_NE(out.find("&nbspDev&quot;el&nbsp;"), std::string::npos);
    EXPECT_NE(out.find("&nbspGPL&lt;/div&gt;&lt;script&gt;&nbsp;"), std::string::npos);
    EXPECT_EQ(out.find("<script>"), std::string::npos);
}

TEST(ExpandFileFlags, GivesTypeLetterAndPermissionBits) {
    // Modes are octal, and the first character comes from the bits above the lowest twelve: 040755
    // >> 12 is 4, giving 'd', and 0100644 >> 12 is 8, giving '-'. The values 0, 1 and 9 have no
    // letter and appear as the digit itself. In 0104644 the set-user-ID bit puts an 's' in the
    // owner's execute place although execute is not set.
    const struct {
        long mode;
        const char* text;
    } cases[] = {
        {040755, "drwxr-xr-x"},  {0100644, "-rw-r--r--"}, {0120777, "lrwxrwxrwx"},
        {0104755, "-rwsr-xr-x"}, {0102755, "-rwxr-sr-x"}, {041777, "drwxrwxrwt"},
        {0100700, "-rwx------"}, {010644, "1rw-r--r--"},  {020620, "lrw--w----"},
        {060660, "drw-rw----"},  {0140755, "drwxr-xr-x"}, {0, "0---------"},
        {0110000, "9---------"}, {0104644, "-rwsr--r--"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        // With no zero byte left in the buffer, the comparison can succeed only if the function
        // writes its own terminator after the tenth character.
        std::memset(buffer, 'X', sizeof buffer);
        // The mode is shown in octal on failure so that it can be found in the table above.
        EXPECT_STREQ(expandFileFlags(c.mode, buffer), c.text) << std::oct << c.mode;
    }
}

TEST(ExpandFileFlags, SpecialBitsAreLowerCaseWithoutExecute) {
    // Ten characters and the terminator fill these 11 bytes exactly, the least a caller must
    // provide.
    char buffer[11];
    // 07000 sets all three special bits and no permission bit. The letters stay 's' and 't', where
    // ls would write 'S' and 'T' for a missing execute bit.
    EXPECT_STREQ(expandFileFlags(0107000, buffer), "---s--s--t");
    EXPECT_STREQ(expandFileFlags(0107777, buffer), "-rwsrwsrwt");
}

// The expected dates below are right only in UTC, while the functions convert to local time. TZ
// belongs to the whole process, so the fixture sets it before each test and puts the earlier state
// back afterwards.
class LocalTimeInUtc : public testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadZone_ = tz != nullptr;
        // The value is copied because the setenv call below may invalidate the pointer that getenv
        // returned.
        if (hadZone_) savedZone_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", savedZone_.c_str(), 1);
        else
            unsetenv("TZ");
        // Changing the environment alone is not enough: tzset makes the C library read the
        // restored TZ.
        tzset();
    }

  private:
    // Tells an unset TZ from one set to an empty text, which savedZone_ alone could not; the two
    // can mean different zones.
    bool hadZone_ = false;
    std::string savedZone_;
};

TEST_F(LocalTimeInUtc, HumanDateIsWeekdayMonthDayYear) {
    // 1362441600 is midnight on 5 March 2013 and 1362527999 is 86399 seconds later, the last
    // second of the same day. The negative row is one day before the epoch.
    const struct {
        long time;
        const char* text;
    } cases[] = {
        {0, "Thu Jan 01 1970"},
        {1362441600, "Tue Mar 05 2013"},
        {1362527999, "Tue Mar 05 2013"},
        {-86400, "Wed Dec 31 1969"},
    };
    for (const auto& c : cases) {
        humanDate date;
        EXPECT_STREQ(simpleTimeToHuman(c.time, &date), c.text) << c.time;
        // This compares addresses, not texts: the result is the caller's own array and lives only
        // as long as that array.
        EXPECT_EQ(simpleTimeToHuman(c.time, &date), date);
    }
}

TEST_F(LocalTimeInUtc, TemplateDateFollowsTheGivenTemplate) {
    humanDate date;
    EXPECT_STREQ(simpleTimeToTemplate(1362441600, "%Y%m%d", &date), "20130305");
    // 3723 seconds are 3600 + 120 + 3, so one hour, two minutes and three seconds past midnight.
    EXPECT_STREQ(simpleTimeToTemplate(1362441600 + 3723, "%H:%M:%S", &date), "01:02:03");
}

TEST_F(LocalTimeInUtc, DateThatDoesNotFitOrConvertIsEmpty) {
    humanDate date;
    // Old text in the array shows that a failed conversion empties it instead of leaving it
    // untouched.
    std::strcpy(date, "leftover");
    // The limit is 15 characters plus the terminator. This template needs 19 and the next 16, so
    // both give an empty text, while dropping the colon brings the third to exactly 15.
    EXPECT_STREQ(simpleTimeToTemplate(0, "%Y-%m-%d %H:%M:%S", &date), "");
    EXPECT_STREQ(simpleTimeToTemplate(0, "%Y-%m-%d %H:%M", &date), "");
    EXPECT_STREQ(simpleTimeToTemplate(0, "%Y-%m-%d %H%M", &date), "1970-01-01 0000");
    std::strcpy(date, "leftover");
    // With a 64-bit long this year is too large for the int that struct tm keeps it in, so the
    // conversion itself fails.
    EXPECT_STREQ(simpleTimeToHuman(LONG_MAX, &date), "");
}

TEST(HumanSize, PicksTheUnitByTheWholeCount) {
    const long long tera = 1LL << 40;
    // The unit is chosen from the byte count before rounding: 1048575 is below 1048576 and stays
    // in KB, where 1023.999 rounds to 1024.00. Terabytes are the largest unit, so LLONG_MAX
    // becomes 2^63 / 2^40 = 8388608. Negative counts stay in bytes, and LLONG_MIN is cut after 15
    // characters.
    const struct {
        long long bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {123456789, "117.74 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {tera - 1, "1024.00 GB"},
        {tera, "1.00 TB"},
        {LLONG_MAX, "8388608.00 TB"},
        {-1, "-1 B"},
        {-5000, "-5000 B"},
        {LLONG_MIN, "-92233720368547"},
    };
    for (const auto& c : cases) {
        sizeString size;
        EXPECT_STREQ(humanSize(c.bytes, &size), c.text) << c.bytes;
        EXPECT_EQ(humanSize(c.bytes, &size), size);
    }
}

// The escaped copy with the text written to standard error while it is made.
struct Cleaned {
    std::string text;
    // Set by comparing addresses, since a text without special characters reads the same in the
    // source and in the copy.
    bool isDest;
    bool isSource;
    std::string warning;
};

// Runs one cleaner on a destination of max bytes and records which pointer came back along with
// any warning.
Cleaned clean(const char* (*cleaner)(const char*, char*, unsigned), const char* source,
              unsigned max) {
    std::string dest(max, 'X');
    testing::internal::CaptureStderr();
    const char* result = cleaner(source, dest.data(), max);
    const std::string warning = testing::internal::GetCapturedStderr();
    // The text is copied here because result may point into dest, which is destroyed on return. A
    // null result becomes "(null)", as a std::string cannot be built from a null pointer.
    return {result ? result : "(null)", result == dest.data(), result == source, warning};
}

constexpr const char* kNoFit = "Warning: can't tidy HTML string due to limited buffer.\n";

TEST(HtmlClean, EscapesSpecialCharactersAndBreaksLines) {
    // The break is put before the line feed, which is kept, and a carriage return passes through.
    // Input counts as plain text, so an existing "&amp;" is escaped once more.
    const struct {
        const char* source;
        const char* withBreaks;
        const char* withoutBreaks;
    } cases[] = {
        {"line one\nline two", "line one<br>\nline two", "line one\nline two"},
        {"a \"b\" & <c>", "a &quot;b&quot; &amp; &lt;c&gt;", "a &quot;b&quot; &amp; &lt;c&gt;"},
        {"it's\r\n", "it's\r<br>\n", "it's\r\n"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"plain text", "plain text", "plain text"},
        {"\n\n", "<br>\n<br>\n", "\n\n"},
    };
    for (const auto& c : cases) {
        const Cleaned with = clean(htmlclean, c.source, 4096);
        EXPECT_EQ(with.text, c.withBreaks);
        EXPECT_TRUE(with.isDest);
        EXPECT_EQ(with.warning, "");
        const Cleaned without = clean(htmlcleanNoBr, c.source, 4096);
        EXPECT_EQ(without.text, c.withoutBreaks);
        EXPECT_TRUE(without.isDest);
        EXPECT_EQ(without.warning, "");
    }
}

TEST(HtmlClean, ResultMustFitWithItsTerminator) {
    // The size needed is the escaped length plus one: "&" grows to 5 characters and needs 6 bytes,
    // "a\nb" becomes 1 + 5 + 1 characters and needs 8, and two quotes need 2 * 6 + 1 = 13.
    const struct {
        const char* source;
        unsigned max;
        bool fits;
    } cases[] = {
        {"&", 6, true},     {"&", 5, false},    {"abc", 4, true},
        {"abc", 3, false},  {"x", 1, false},    {"a\nb", 8, true},
        {"a\nb", 7, false}, {"\"\"", 13, true}, {"\"\"", 12, false},
    };
    for (const auto& c : cases) {
        const Cleaned r = clean(htmlclean, c.source, c.max);
        if (c.fits) {
            EXPECT_TRUE(r.isDest) << c.source << " in " << c.max;
            // Each fitting row gives the smallest buffer that works, so the copy and its
            // terminator must fill it completely.
            EXPECT_EQ(r.text.size() + 1, c.max) << c.source << " in " << c.max;
            EXPECT_EQ(r.warning, "");
        } else {
            EXPECT_TRUE(r.isSource) << c.source << " in " << c.max;
            EXPECT_EQ(r.warning, kNoFit) << c.source << " in " << c.max;
        }
    }
}

TEST(HtmlClean, NoBrCountsLineFeedsAsOneCharacter) {
    // Without the break the line feed stays one character, so 3 + 1 bytes are enough where
    // htmlclean needs 8.
    EXPECT_TRUE(clean(htmlcleanNoBr, "a\nb", 4).isDest);
    EXPECT_TRUE(clean(htmlcleanNoBr, "a\nb", 3).isSource);
}

TEST(HtmlClean, LongTextFitsA4096ByteBuffer) {
    const std::string source(1000, '&');
    const Cleaned r = clean(htmlclean, source.c_str(), 4096);
    EXPECT_TRUE(r.isSource);
    // 819 ampersands become 4095 characters, which with the terminator fill the 4096 bytes; the
    // 1000 above would need 5001.
    const std::string shorter(819, '&');
    const Cleaned fits = clean(htmlclean, shorter.c_str(), 4096);
    ASSERT_TRUE(fits.isDest);
    EXPECT_EQ(fits.text.size(), 819u * 5);
}

TEST(HtmlClean, EmptyOrAbsentSourceGivesEmptyDest) {
    for (auto* cleaner : {htmlclean, htmlcleanNoBr}) {
        // The cast gives both elements the type const char*; with a bare nullptr the list would
        // have no common type to deduce.
        for (const char* source : {"", static_cast<const char*>(nullptr)}) {
            const Cleaned r = clean(cleaner, source, 16);
            EXPECT_TRUE(r.isDest);
            EXPECT_EQ(r.text, "");
            EXPECT_EQ(r.warning, "");
        }
    }
}

TEST(FaviconAddress, KeepsSchemeAndHost) {
    const std::string base = OVELYN_FAVICON_URL;
    // The address is cut before its third slash, wherever that stands: "a/b/c/d" gives "a/b/c".
    // With fewer than three slashes it is kept whole, and a null address counts as empty.
    const struct {
        const char* url;
        const char* site;
    } cases[] = {
        {"https://www.example.org/projects/bash/index.html", "https://www.example.org"},
        {"http://example.org/", "http://example.org"},
        {"http://example.org", "http://example.org"},
        {"example.org", "example.org"},
        {"example.org/path/more", "example.org/path/more"},
        {"a/b/c/d", "a/b/c"},
        {"///", "//"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        char buf[4096];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(get_favicon_from_url(c.url, buf, sizeof buf), 0);
        EXPECT_EQ(std::string(buf), base + c.site) << (c.url ? c.url : "(null)");
    }
}

TEST(FaviconAddress, IsCutToTheBufferSize) {
    const std::string base = OVELYN_FAVICON_URL;
    // The size of 4 used further down must end inside the prefix, so the prefix has to be longer
    // than that.
    ASSERT_GT(base.size(), 4u);
    // Leaves room for the prefix, four characters of the site and the terminator, hence the "http"
    // expected below. The return value is 0 for a cut address too.
    const int size = static_cast<int>(base.size()) + 5;
    // The eight extra bytes lie past the size passed in, so a write beyond it would show in
    // buf[size].
    std::vector<char> buf(size + 8, 'X');
    EXPECT_EQ(get_favicon_from_url("https://example.org/x", buf.data(), size), 0);
    EXPECT_EQ(std::string(buf.data()), base + "http");
    EXPECT_EQ(buf[size], 'X');

    EXPECT_EQ(get_favicon_from_url("https://example.org/x", buf.data(), 4), 0);
    EXPECT_EQ(std::string(buf.data()), base.substr(0, 3));
    EXPECT_EQ(get_favicon_from_url("https://example.org/x", buf.data(), 1), 0);
    EXPECT_EQ(std::string(buf.data()), "");
}

} // namespace
