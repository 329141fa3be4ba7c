// Tests of the packager registry: lookup by name and alias, creation with ids in order, and
// lookups that must not create. Each test runs in a child process, so the registry starts empty.
#include <gtest/gtest.h>

#include <cstring>

#include "changelog.h"
#include "child_process.h"

namespace {

TEST(PackagerRegistry, CreatesInOrderWithIncreasingIds) {
    expectInChild([] {
        EXPECT_EQ(firstPackager(), nullptr);
        Packager* a = getPackagerByName("Ann", 1);
        Packager* b = getPackagerByName("Ben", 1);
        Packager* c = getPackagerByName("Cara", 1);
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(firstPackager(), a);
        EXPECT_EQ(a->next, b);
        EXPECT_EQ(b->next, c);
        EXPECT_EQ(c->next, nullptr);
        EXPECT_EQ(a->id, 1);
        EXPECT_EQ(b->id, 2);
        EXPECT_EQ(c->id, 3);
        EXPECT_STREQ(b->name, "Ben");
        EXPECT_EQ(b->role, 0);
        EXPECT_EQ(b->changes_count, 0);
        EXPECT_EQ(b->packages_count, 0);
        for (const char* alias : b->alias)
            EXPECT_EQ(alias, nullptr);
    });
}

TEST(PackagerRegistry, TheNameIsACopy) {
    expectInChild([] {
        char name[] = "Ann";
        Packager* a = getPackagerByName(name, 1);
        ASSERT_NE(a, nullptr);
        std::strcpy(name, "Zed");
        EXPECT_STREQ(a->name, "Ann");
        EXPECT_EQ(getPackagerByName("Ann", 0), a);
    });
}

TEST(PackagerRegistry, FindsByNameOrAliasWithoutCreating) {
    expectInChild([] {
        getPackagerByName("Ann", 1);
        getPackagerByName("Ben", 1);
        Packager* c = getPackagerByName("Cara", 1);
        ASSERT_TRUE(addPackagerAlias(c, strdup("cara")));
        ASSERT_TRUE(addPackagerAlias(c, strdup("Cara Stone <cara@example.org>")));
        EXPECT_STREQ(c->alias[1], "Cara Stone <cara@example.org>");
        EXPECT_EQ(getPackagerByName("Cara Stone <cara@example.org>", 1), c);
        EXPECT_EQ(getPackagerByName("cara", 0), c);
        EXPECT_EQ(getPackagerByName("Cara", 1), c);
        EXPECT_EQ(getPackagerByName("CARA", 0), nullptr);
        EXPECT_EQ(getPackagerByName(nullptr, 1), nullptr);
        EXPECT_EQ(c->next, nullptr);
        EXPECT_EQ(getPackagerByName("Dan", 1)->id, 4); // the lookups above created nothing
    });
}

TEST(PackagerRegistry, ComparesExactlyTheFiveAliasesOfAFullPackager) {
    expectInChild([] {
        Packager* full = getPackagerByName("Full", 1);
        Packager* next = getPackagerByName("Next", 1);
        for (int i = 0; i < PACKAGER_ALIASES; ++i)
            ASSERT_TRUE(addPackagerAlias(full, strdup(("f" + std::to_string(i)).c_str())));
        EXPECT_FALSE(addPackagerAlias(full, strdup("f5")));
        EXPECT_EQ(getPackagerByName("f4", 0), full);
        EXPECT_EQ(getPackagerByName("Next", 0), next);
        EXPECT_EQ(getPackagerByName("f5", 0), nullptr);
    });
}

TEST(PackagerRegistry, FirstMatchInListOrderWins) {
    expectInChild([] {
        Packager* a = getPackagerByName("Ann", 1);
        Packager* b = getPackagerByName("Ben", 1);
        addPackagerAlias(a, strdup("shared"));
        addPackagerAlias(b, strdup("shared"));
        EXPECT_EQ(getPackagerByName("shared", 0), a);
        // Also when the later packager took the alias first, and when an alias of an earlier
        // packager is the name of a later one.
        addPackagerAlias(b, strdup("both"));
        addPackagerAlias(a, strdup("both"));
        EXPECT_EQ(getPackagerByName("both", 0), a);
        addPackagerAlias(a, strdup("Ben"));
        EXPECT_EQ(getPackagerByName("Ben", 0), a);
    });
}

} // namespace
