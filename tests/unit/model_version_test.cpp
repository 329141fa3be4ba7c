// Version checks under dependency flags, version texts, and the copies of string vectors and
// memory blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "model_fixtures.h"

namespace {

using namespace model_fixtures;

constexpr uint_32 L = RPMSENSE_LESS, G = RPMSENSE_GREATER, E = RPMSENSE_EQUAL;

struct VersionCase {
    const char* cmp1;
    uint_32 flags;
    const char* cmp2;
    unsigned holds;
};

// Read each row as "cmp2 stands to cmp1 as flags say": G|E with 1.0 and 1.2 holds.
const VersionCase kVersionCases[] = {
    {"1.0", G | E, "1.2", 1},
    {"1.0", G | E, "0.9", 0},
    {"1.0", G | E, "1.0", 1},
    {"1.0", L, "0.9", 1},
    {"1.0", L, "1.0", 0},
    {"1.0-2", E, "1.0", 1}, // a missing release matches any release
    {"1.0", E, "1.0-5", 1},
    {"1.0-1", E, "1.0-2", 0},
    {"1.0-1", G, "1.0-2", 1},
    {"1.0-3", L, "1.0-2", 1},
    {"1.0-9", G, "1.1-1", 1},  // the version decides before the release
    {"1.0-10", G, "1.0-9", 0}, // releases compare as versions, not as texts
    {"1:1.0", G, "2.0", 0},    // a missing epoch is lower than epoch 1
    {"1:1.0", L, "2.0", 1},
    {"2.0", G, "1:1.0", 1},
    {"1.0", G, "0:1.0", 1}, // ... and lower than an explicit epoch 0
    {"2:1.0", L, "1:9.0", 1},
    {"1:1.0", G, "2:0.1", 1},
    {"1:1.0-1", E, "1:1.0", 1},
    {"10:1.0", G, "9:1.0", 0}, // epochs compare as numbers
    {"1.0", L, "1.0~rc1", 1},  // a tilde sorts before the release it precedes
    {"1.0~rc1", G, "1.0", 1},
    {"1.0~rc1", G, "1.0~rc2", 1},
    {"1.0~rc1", E, "1.0~rc1", 1},
    {"1.0", G, "1.0^git1", 1}, // a caret sorts after the version it follows
    {"1.0^git1", G, "1.0.1", 1},
    {"1.0^git1", L, "1.0", 1},
    {"1.0", E | RPMSENSE_RPMLIB | RPMSENSE_PREREQ, "1.0", 1}, // other bits are ignored
    {"1.0", RPMSENSE_RPMLIB | RPMSENSE_PREREQ, "1.0", 0},
    {"1.0", 0, "1.0", 0},
    {"", E, "", 1},
};

TEST(CheckVersionWithFlags, DecidesByEpochVersionAndRelease) {
    for (const auto& c : kVersionCases)
        EXPECT_EQ(checkVersionWithFlags(c.cmp1, c.flags, c.cmp2), c.holds)
            << c.cmp1 << " flags " << c.flags << " " << c.cmp2;
}

TEST(CheckVersionWithFlags, GivesTheSameAnswersFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&wrong, t] {
            for (int round = 0; round < 200; ++round)
                for (const auto& c : kVersionCases)
                    if (checkVersionWithFlags(c.cmp1, c.flags, c.cmp2) != c.holds) ++wrong[t];
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

TEST(PrintRpmVersion, LeavesOutZeroEpochsAndEmptyReleases) {
    struct Case {
        long epoch;
        const char* version;
        const char* release;
        int bufsize;
        const char* text;
    };
    const Case cases[] = {
        {0, "1.2", "3", 64, "1.2-3"},     {2, "1.2", "", 64, "2:1.2"},
        {2, "1.2", "3", 64, "2:1.2-3"},   {0, "1.2", "", 64, "1.2"},
        {-1, "1.2", "3", 64, "-1:1.2-3"}, {0, "1.2", "3.fc1", 5, "1.2-"},
        {12, "1.2", "3", 4, "12:"},
    };
    for (const auto& c : cases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(printrpmversion(buffer, c.bufsize, c.epoch, c.version, c.release), buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.bufsize], '#') << "wrote beyond bufsize for " << c.text;
    }
}

TEST(Copies, DupnargvCopiesTheFirstEntriesAndEndsWithNull) {
    char first[] = "first", second[] = "second", third[] = "third";
    char* argv[] = {first, second, third, nullptr};
    OwnedArgv two(dupnargv(argv, 2));
    ASSERT_TRUE(two);
    EXPECT_EQ(strings(two.get(), 2), (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(two.get()[0], first) << "entries are fresh copies";
    EXPECT_EQ(two.get()[2], nullptr);

    OwnedArgv none(dupnargv(argv, 0));
    ASSERT_TRUE(none);
    EXPECT_EQ(none.get()[0], nullptr);
    EXPECT_FALSE(OwnedArgv(dupnargv(nullptr, 3)));
}

TEST(Copies, MemndupCopiesTheBytes) {
    const unsigned char bytes[] = {0, 1, 0xff, 0x80, 7};
    Owned<unsigned char> copy(static_cast<unsigned char*>(memndup(bytes, sizeof bytes)));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), bytes);
    EXPECT_EQ(std::memcmp(copy.get(), bytes, sizeof bytes), 0);
}

} // namespace
