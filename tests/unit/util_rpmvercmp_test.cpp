// Version comparison through librpmio loaded at run time, its fallback when the library is
// missing, and the epoch-version-release order of packageVerCmp.
#include "rpmvercmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

struct TextCase {
    const char* a;
    const char* b;
    int expected; // sign of the comparison
};

// Orders that only a segment-wise comparison gets right, next to plain ones.
TEST(CompareVersionTexts, FollowsRpmSegmentOrder) {
    const TextCase cases[] = {
        {"1.10", "1.9", 1},     {"1.9", "1.10", -1}, {"2.0", "2.0", 0}, {"1.0a", "1.0", 1},
        {"1.0~rc1", "1.0", -1}, {"1_0", "1.0", 0},   {"010", "10", 0},  {"5.2.15", "5.2.9", 1},
        {"", "1", -1},          {nullptr, "", 0},    {"1", nullptr, 1},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(sign(compareVersionTexts(c.a, c.b)), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

// Equal texts and texts of digits alone are settled without the library: each must agree with
// the library's own answer.
TEST(CompareVersionTexts, SettlesNumbersAndEqualTextsAsTheLibraryDoes) {
    const VersionComparator library("librpmio.so.9");
    ASSERT_TRUE(library.loaded());
    const TextCase cases[] = {
        {"7", "6", 1},
        {"6", "7", -1},
        {"10", "9", 1},
        {"9", "10", -1},
        {"007", "7", 0},
        {"0", "00", 0},
        {"100", "099", 1},
        {"12345678901234567890", "12345678901234567889", 1},
        {"2", "10", -1},
        {"3.28", "3.28", 0},
        {"1.0~rc1", "1.0~rc1", 0},
        {"7", "7a", -1},
        {"7a", "7", 1},
        {"1", "", 1},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(sign(compareVersionTexts(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(library.compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(VersionComparator, MissingLibraryReportsOnceAndComparesTextsAsBytes) {
    CaptureStderr();
    const VersionComparator comparator("libovelyn-no-such-library.so.0");
    const std::string err = GetCapturedStderr();
    EXPECT_FALSE(comparator.loaded());
    EXPECT_EQ(err.rfind("ERROR: unable to load rpmvercmp from libovelyn-no-such-library.so.0 (", 0),
              0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    CaptureStderr();
    EXPECT_EQ(comparator.compare("1.0", "1.0"), 0);
    EXPECT_NE(comparator.compare("1_0", "1.0"), 0); // equal to rpm, not as texts
    EXPECT_NE(comparator.compare("010", "10"), 0);
    EXPECT_EQ(comparator.compare(nullptr, ""), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

struct PackageCase {
    int e1;
    const char* v1;
    const char* r1;
    int e2;
    const char* v2;
    const char* r2;
    int expected;
};

TEST(PackageVerCmp, EpochThenVersionThenRelease) {
    const PackageCase cases[] = {
        {1, "1.0", "1", 0, "9.9", "9", 1}, // a higher epoch wins over any version
        {0, "9.9", "9", 1, "1.0", "1", -1},
        {0, "1.10", "1", 0, "1.9", "5", 1}, // version decides before release
        {0, "1.9", "5", 0, "1.10", "1", -1},
        {0, "2.0", "10", 0, "2.0", "9", 1}, // equal versions: release decides
        {0, "2.0", "1mdv", 0, "2.0", "2mdv", -1},
        {0, "2.0", "1", 0, "2.0", "1", 0},
        {3, "2.0", "1", 3, "2.0", "1", 0},
    };
    for (const PackageCase& c : cases)
        EXPECT_EQ(packageVerCmp(c.e1, c.v1, c.r1, c.e2, c.v2, c.r2), c.expected)
            << c.e1 << ":" << c.v1 << "-" << c.r1 << " vs " << c.e2 << ":" << c.v2 << "-" << c.r2;
}

} // namespace
