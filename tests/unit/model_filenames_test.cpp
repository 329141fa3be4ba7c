// The order of package file names and package names taken from source file names.
#include <gtest/gtest.h>

#include <cstring>

#include "model_fixtures.h"

namespace {

using namespace model_fixtures;

int sign(int value) {
    return (value > 0) - (value < 0);
}

struct OrderCase {
    const char* first;
    const char* second;
    int checkver;
    int order; // sign of the result
};

const OrderCase kOrderCases[] = {
    {"perl-Foo-1.0-1.noarch.rpm", "perl-Foo-Bar-1.0-1.noarch.rpm", 1, -1},
    {"perl-Foo-Bar-1.0-1.noarch.rpm", "perl-Foo-1.0-1.noarch.rpm", 1, 1},
    {"foo-1.0-1.i586.rpm", "foo-2.0-1.i586.rpm", 0, 0},
    {"foo-1.0-1.i586.rpm", "foo-2.0-1.i586.rpm", 1, -1},
    {"foo-2.0-1.i586.rpm", "foo-1.0-1.i586.rpm", 1, 1},
    {"foo-1.0-1.i586.rpm", "Foo-libs-2.0-1.i586.rpm", 1, -1},
    {"bar-1-1.i586.rpm", "foo-0.9-1.i586.rpm", 1, -1},
    {"Zeta-1-1.i586.rpm", "alpha-1-1.i586.rpm", 1, 1},   // ASCII case is folded
    {"zeta-1-1.i586.rpm", "Zeta2-1-1.i586.rpm", 1, -1},  // ... before comparing
    {"FOO-1.0-1.i586.rpm", "foo-1.0-1.i586.rpm", 1, -1}, // but FOO and foo are two names,
    {"foo-1.0-1.i586.rpm", "FOO-1.0-1.i586.rpm", 0, 1},  // ordered by their bytes
    {"FOO-2.0-1.i586.rpm", "foo-1.0-1.i586.rpm", 1, -1}, // before their versions
    {"_foo-1-1.i586.rpm", "Foo-1-1.i586.rpm", 1, -1},    // only letters fold
    {"\xc3\xa9"
     "clair-1-1.i586.rpm",
     "eclair-1-1.i586.rpm", 1, -1}, // high bytes sort first
    {"~foo-1-1.i586.rpm",
     "\xc3\xa9"
     "clair-1-1.i586.rpm",
     1, 1},
    {"foo-1.0-2.i586.rpm", "foo-1.0-10.i586.rpm", 1, -1},  // numbers, not texts
    {"foo-1.0-2.i586.rpm", "foo-1.0.1-1.i586.rpm", 1, -1}, // the version decides first
    {"foo-1.0.1-1.src.rpm", "foo-1.0-2.src.rpm", 1, 1},
    {"foo-1-1a.i586.rpm", "foo-1-1.i586.rpm", 1, 1}, // releases without the architecture
    {"foo-1-1.fc38.1.noarch.rpm", "foo-1-1.fc38.noarch.rpm", 1, 1},
    {"foo-1.10-1.i586.rpm", "foo-1.9-1.i586.rpm", 1, 1},
    {"foo-1.0~rc1-1.x86_64.rpm", "foo-1.0-1.x86_64.rpm", 1, -1}, // tilde before the release
    {"foo-1.0~rc2-1.x86_64.rpm", "foo-1.0~rc1-1.x86_64.rpm", 1, 1},
    {"foo-1.0^git1-1.x86_64.rpm", "foo-1.0.1-1.x86_64.rpm", 1, -1}, // caret before 1.0.1
    {"foo-1.0^git2-1.x86_64.rpm", "foo-1.0^git1-1.x86_64.rpm", 1, 1},
    {"foo-1.0-1.i586.rpm", "foo-1.0-1.x86_64.rpm", 1, -1}, // the architecture counts too
    {"foo-1.0", "foo-2.0", 1, -1},                         // a single "-"
    {"foo-1.0", "foobar-1.0", 1, -1},
    {"a-b-c-d", "a-b-x-y", 0, 0}, // the name part is a-b
    {"a-b-c-d", "a-c-c-d", 0, -1},
    {"x-1", "y-1", 1, -1}, // a name part of one letter
    {"foo", "fop", 0, 0},  // no "-": only the first character is the name part
    {"foo", "fop", 1, -1}, // ... and the rest the version
    {"a", "a", 1, 0},      // too short to have a version
    {"a", "b", 1, -1},
    {"", "", 1, 0},
    {"", "a", 1, -1},
};

TEST(RpmNameCmp, OrdersByNamePartThenVersion) {
    for (const auto& c : kOrderCases) {
        // Exact-size heap copies, so that a read beyond a name is caught by the sanitizers.
        Owned<char> first(strdup(c.first)), second(strdup(c.second));
        EXPECT_EQ(sign(rpmnamecmp(first.get(), second.get(), c.checkver)), c.order)
            << c.first << " / " << c.second << " checkver " << c.checkver;
    }
}

TEST(RpmNameCmp, NameDifferencesGiveExactlyMinusOneOrOne) {
    EXPECT_EQ(rpmnamecmp("perl-Foo-1.0-1.noarch.rpm", "perl-Foo-Bar-1.0-1.noarch.rpm", 1), -1);
    EXPECT_EQ(rpmnamecmp("zed-1-1.rpm", "abc-1-1.rpm", 0), 1);
    EXPECT_EQ(rpmnamecmp("foo-libs-1-1.rpm", "foo-1-1.rpm", 0), 1);
}

TEST(RpmNameCmp, ScanOrderComparesEntryNamesWithVersions) {
    struct dirent older {
    }, newer{};
    std::strcpy(older.d_name, "foo-0.9-1.i586.rpm");
    std::strcpy(newer.d_name, "foo-1.0-1.i586.rpm");
    const struct dirent* a = &older;
    const struct dirent* b = &newer;
    EXPECT_LT(scanrpmnamecmp(&a, &b), 0);
    EXPECT_GT(scanrpmnamecmp(&b, &a), 0);
    EXPECT_EQ(scanrpmnamecmp(&a, &a), 0);
}

TEST(GetPackageNameFromFile, CutsVersionAndReleaseInPlace) {
    struct Case {
        const char* file;
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"foo-bar-1.2-3.src.rpm", "foo-bar", 0},
        {"foo-1.2-3.src.rpm", "foo", 0},
        {"foo-1.2", "foo-1.2", 1},
        {"foo", "foo", 0},
        {"a-b-c-d", "a-b", 0},
        {"-1.2-3", "", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        Owned<char> name(strdup(c.file));
        EXPECT_EQ(getPackageNameFromFile(name.get()), c.result) << c.file;
        EXPECT_STREQ(name.get(), c.name) << c.file;
    }
}

} // namespace
