// Provides index, file tree and owner name lists of one architecture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "headerlist.h"
#include "model_test_repositories.h"

namespace {

// Architecture slots: each test uses its own, since the id counters are process-wide.
constexpr int INDEX_ARCH = 0;
constexpr int IDS_ARCH = 1;
// This is also IDS_ARCH + 1, and LONG_TREE_ARCH is one of the thread slots. The sharing works
// because provided entries and tree entries are numbered apart: the first tree entry here must
// still get id 0 after provided entries were made in the same slot.
constexpr int TREE_ARCH = 2;
constexpr int THREAD_ARCHS = 2; // 3 and 4
constexpr int LONG_TREE_ARCH = 4;

// Padding to three digits makes name order equal number order up to 999, which the order checks
// rely on. Beyond that the names get a fourth digit and are merely unique, which is enough for the
// thread test.
std::string capabilityName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "cap%03d", i);
    return name;
}

std::vector<providedList*> listEntries(providedList* head) {
    std::vector<providedList*> entries;
    for (providedList* p = head; p; p = p->next)
        entries.push_back(p);
    return entries;
}

class ProvidedListIndex : public ::testing::Test {
  protected:
    // providedListCount is shared by the whole process and the tests expect exact counts, so the
    // slot is emptied before each one.
    void SetUp() override { cleanProvidedListIndex(&ct, INDEX_ARCH); }
    providedList** idx() { return ct.providedlist_idx[INDEX_ARCH]; }
    // Makes even numbers only: a count of 3 gives cap006, cap004 and cap002, in that order. The
    // odd names stay free for lookups that must miss and for insertions between entries.
    void create(int count) {
        for (int i = 0; i < count; i++) // from the back: every name becomes the new head
            findOrCreateProvidedListEntry(idx(), capabilityName(2 * (count - i)).c_str(), 1,
                                          INDEX_ARCH);
    }
    configTag& ct = *model_test::keepUntilExit(new configTag{});
};

TEST_F(ProvidedListIndex, SlotsCutTheListIntoTwentyRuns) {
    create(45);
    createProvidedListIndex(idx(), INDEX_ARCH);
    const auto entries = listEntries(idx()[0]);
    ASSERT_EQ(entries.size(), 45u);
    EXPECT_EQ(providedListCount[INDEX_ARCH], 45);
    // The step is 45 / 20 = 2, rounded down, so slot 19 points at entry 38 and the last run also
    // takes the remainder, entries 38 to 44. Slot 0 is the list head itself.
    for (int k = 1; k < PROVIDED_INDEX_SLOTS; k++)
        EXPECT_EQ(idx()[k], entries[2 * k]) << "slot " << k;
}

TEST_F(ProvidedListIndex, TwentyOrFewerLeaveTheIndexEmpty) {
    // Twenty is the largest count that leaves the slots after the head null; lookups then have the
    // head as their one starting point.
    create(20);
    createProvidedListIndex(idx(), INDEX_ARCH);
    for (int k = 1; k < PROVIDED_INDEX_SLOTS; k++)
        EXPECT_EQ(idx()[k], nullptr);
}

TEST_F(ProvidedListIndex, LookupsThroughTheIndexFindAndInsertInOrder) {
    create(60); // cap002 ... cap120, even numbers
    createProvidedListIndex(idx(), INDEX_ARCH);
    // A name that a slot points at lies on the border of two runs, where a search starting just
    // past it would miss the entry.
    for (int k = 1; k < PROVIDED_INDEX_SLOTS; k++)
        EXPECT_EQ(findOrCreateProvidedListEntry(idx(), idx()[k]->name, 0, INDEX_ARCH), idx()[k]);
    // The range reaches one name beyond each end of the list, cap001 and cap121. The third
    // argument 0 means look up only, so a miss must not add an entry.
    for (int i = 1; i <= 121; i++) {
        const std::string name = capabilityName(i);
        providedList* found = findOrCreateProvidedListEntry(idx(), name.c_str(), 0, INDEX_ARCH);
        EXPECT_EQ(found != nullptr, i % 2 == 0 && i <= 120) << name;
    }
    // Adds the 61 odd names while the index still describes the 60 even ones, which makes 121
    // entries. The last one, cap001, has to become the new head in slot 0.
    for (int i = 121; i >= 1; i -= 2)
        ASSERT_NE(findOrCreateProvidedListEntry(idx(), capabilityName(i).c_str(), 1, INDEX_ARCH),
                  nullptr);
    const auto entries = listEntries(idx()[0]);
    ASSERT_EQ(entries.size(), 121u);
    for (int i = 0; i < 121; i++)
        EXPECT_EQ(entries[i]->name, capabilityName(i + 1));
    EXPECT_EQ(providedListCount[INDEX_ARCH], 121);
}

TEST_F(ProvidedListIndex, BuildInAnyOrderGivesTheSortedList) {
    std::vector<int> order;
    // 7919 and 500 share no factor, so each number comes up once: 0, 419, 338, 257 and so on.
    for (int i = 0; i < 500; i++)
        order.push_back((i * 7919) % 500); // a permutation of 0 ... 499
    std::vector<providedList*> made(500);
    for (int i : order)
        made[i] = findOrCreateProvidedListEntry(idx(), capabilityName(i).c_str(), 1, INDEX_ARCH);
    for (int i : order) {
        // With the create argument set, a name that exists must still give back its first entry
        // and not a second one.
        EXPECT_EQ(findOrCreateProvidedListEntry(idx(), capabilityName(i).c_str(), 1, INDEX_ARCH),
                  made[i]);
    }
    // made is indexed by number, so comparing pointers checks the order and the identity of all
    // 500 entries at once.
    EXPECT_EQ(listEntries(idx()[0]), made);
    EXPECT_EQ(providedListCount[INDEX_ARCH], 500);
    // Emptied, the same slots start a new list.
    model_test::keepUntilExit(idx()[0]);
    cleanProvidedListIndex(&ct, INDEX_ARCH);
    EXPECT_EQ(findOrCreateProvidedListEntry(idx(), "cap001", 0, INDEX_ARCH), nullptr);
    providedList* fresh = findOrCreateProvidedListEntry(idx(), "cap001", 1, INDEX_ARCH);
    // made[1] is the cap001 of the former list, which was handed to keepUntilExit first, so a
    // different pointer means a new entry and not a leftover one.
    EXPECT_NE(fresh, made[1]);
    EXPECT_EQ(fresh->next, nullptr);
}

TEST_F(ProvidedListIndex, NameBeforeTheHead) {
    create(3);
    providedList* head = idx()[0];
    // aaa sorts before cap002, so there is no predecessor to link from. A lookup must leave the
    // head alone, while creating has to replace it.
    EXPECT_EQ(findOrCreateProvidedListEntry(idx(), "aaa", 0, INDEX_ARCH), nullptr);
    EXPECT_EQ(idx()[0], head);
    EXPECT_EQ(providedListCount[INDEX_ARCH], 3);
    providedList* made = findOrCreateProvidedListEntry(idx(), "aaa", 1, INDEX_ARCH);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(idx()[0], made);
    EXPECT_EQ(made->next, head);
    EXPECT_STREQ(made->name, "aaa");
    EXPECT_EQ(made->numproviders, 0);
    EXPECT_EQ(made->provider, nullptr);
}

TEST(ProvidedListIds, OneNumberingForAllArchitecturesAndUniqueAcrossThreads) {
    configTag& ct = *model_test::keepUntilExit(new configTag{});
    providedList* a =
        findOrCreateProvidedListEntry(ct.providedlist_idx[IDS_ARCH], "x", 1, IDS_ARCH);
    providedList* b =
        findOrCreateProvidedListEntry(ct.providedlist_idx[IDS_ARCH + 1], "x", 1, IDS_ARCH + 1);
    // Consecutive ids can be expected only while nothing else makes entries, so this check has to
    // come before the threads start.
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(providedListId.load(), b->id);

    std::vector<std::thread> threads;
    // Each thread fills a list of its own, so they share the id counter but no list. arch is
    // captured by value because t changes while threads are being started.
    for (int t = 0; t < THREAD_ARCHS; t++)
        threads.emplace_back([&ct, arch = 3 + t] {
            for (int i = 0; i < 2000; i++)
                findOrCreateProvidedListEntry(ct.providedlist_idx[arch], capabilityName(i).c_str(),
                                              1, arch);
        });
    for (auto& thread : threads)
        thread.join();
    std::set<long> ids;
    for (int t = 0; t < THREAD_ARCHS; t++)
        for (providedList* p = ct.providedlist_idx[3 + t][0]; p; p = p->next)
            ids.insert(p->id);
    // If the two threads ever took the same id, the set would hold fewer than 4000.
    EXPECT_EQ(ids.size(), 2u * 2000);
}

TEST(FileTree, PathsMakeTheirComponentsOnce) {
    static fileTree* root = nullptr;
    // The path / has no component and makes no entry: the result is null for an empty tree and, as
    // the end of this test shows, the first top-level entry otherwise.
    EXPECT_EQ(findOrCreateFileTreeEntry(&root, "/", TREE_ARCH), nullptr);
    fileTree* ls = findOrCreateFileTreeEntry(&root, "/usr/bin/ls", TREE_ARCH);
    ASSERT_NE(ls, nullptr);
    fileTree* bin = ls->parent;
    ASSERT_NE(bin, nullptr);
    fileTree* usr = bin->parent;
    ASSERT_NE(usr, nullptr);
    EXPECT_STREQ(ls->name, "ls");
    EXPECT_STREQ(bin->name, "bin");
    EXPECT_STREQ(usr->name, "usr");
    EXPECT_EQ(usr->parent, nullptr);
    EXPECT_EQ(root, usr);
    // Holds only if no earlier test made a tree entry in TREE_ARCH, so keep this test ahead of the
    // others that use the slot.
    EXPECT_EQ(usr->id, 0); // the first entry of an architecture
    EXPECT_EQ(bin->id, 1);
    EXPECT_EQ(ls->id, 2);

    EXPECT_EQ(findOrCreateFileTreeEntry(&root, "/usr/bin/ls", TREE_ARCH), ls);
    fileTree* cat = findOrCreateFileTreeEntry(&root, "/usr/bin/cat", TREE_ARCH);
    EXPECT_EQ(cat->id, 3);
    EXPECT_EQ(cat->parent, bin);
    EXPECT_EQ(bin->firstchild, cat); // name order: cat before ls
    EXPECT_EQ(cat->next, ls);
    fileTree* etc = findOrCreateFileTreeEntry(&root, "/etc", TREE_ARCH);
    EXPECT_EQ(root, etc);
    EXPECT_EQ(etc->next, usr);
    EXPECT_EQ(findOrCreateFileTreeEntry(&root, "/", TREE_ARCH), etc);
}

TEST(FileTree, LongDirectoriesStaySortedAndFindTheirEntries) {
    static fileTree* root = nullptr;
    std::vector<fileTree*> made(300);
    for (int i = 0; i < 300; i++) {
        // 101 and 300 share no factor, so the numbers 0, 101, 202, 3 and so on cover the range
        // once.
        const int n = (i * 101) % 300; // a permutation of 0 ... 299
        made[n] =
            findOrCreateFileTreeEntry(&root, ("/bin/" + capabilityName(n)).c_str(), LONG_TREE_ARCH);
    }
    fileTree* entry = root->firstchild;
    for (int n = 0; n < 300; n++, entry = entry->next) {
        ASSERT_EQ(entry, made[n]);
        EXPECT_EQ(
            findOrCreateFileTreeEntry(&root, ("/bin/" + capabilityName(n)).c_str(), LONG_TREE_ARCH),
            made[n]);
    }
    EXPECT_EQ(entry, nullptr);
    fileTree* before = findOrCreateFileTreeEntry(&root, "/bin/a", LONG_TREE_ARCH);
    EXPECT_EQ(root->firstchild, before);
    EXPECT_EQ(before->next, made[0]);
}

TEST(FileTree, ComponentsAreCutAt1023Characters) {
    static fileTree* root = nullptr;
    // The names differ only in their 1501st character, beyond the 1023 that an entry keeps.
    const std::string longName(1500, 'n');
    fileTree* a = findOrCreateFileTreeEntry(&root, ("/d/" + longName + "a").c_str(), TREE_ARCH);
    fileTree* b = findOrCreateFileTreeEntry(&root, ("/d/" + longName + "b").c_str(), TREE_ARCH);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::strlen(a->name), 1023u);
}

TEST(FileTree, ProvidersKeepTheirOrderAcrossTheArraysGrowth) {
    static fileTree* root = nullptr;
    fileTree* shared = findOrCreateFileTreeEntry(&root, "/usr/share/doc", TREE_ARCH);
    fileTree* other = findOrCreateFileTreeEntry(&root, "/usr/share/man", TREE_ARCH);
    std::vector<headerList> packages(70);
    for (headerList& pkg : packages) { // the other entry's arrays grow in between
        ASSERT_TRUE(addFileTreeProvider(shared, &pkg, TREE_ARCH));
        // The same package is added 70 times and each addition takes a place, so a caller that
        // wants a package listed once has to see to that itself.
        ASSERT_TRUE(addFileTreeProvider(other, &packages[0], TREE_ARCH));
    }
    ASSERT_EQ(shared->numproviders, 70);
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(shared->provider[i], &packages[i]) << i;
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(other->provider[i], &packages[0]) << i;
}

TEST(OwnerNames, SortedWithIdsFromOnePerArchitecture) {
    static fileUserList* users = nullptr;
    static fileGroupList* groups = nullptr;
    fileUserList* root = findOrCreateFileUserListEntry(&users, "root", TREE_ARCH);
    fileGroupList* wheel = findOrCreateFileGroupListEntry(&groups, "wheel", TREE_ARCH);
    // Owner ids start at 1, unlike tree ids, and users and groups are counted separately. Ids
    // follow creation while the list follows names: adm comes second, gets id 2 and still heads
    // the list.
    EXPECT_EQ(root->id, 1);
    EXPECT_EQ(wheel->id, 1);
    fileUserList* adm = findOrCreateFileUserListEntry(&users, "adm", TREE_ARCH);
    EXPECT_EQ(adm->id, 2);
    EXPECT_EQ(users, adm);
    EXPECT_EQ(adm->next, root);
    EXPECT_EQ(findOrCreateFileUserListEntry(&users, "root", TREE_ARCH), root);
    EXPECT_EQ(findOrCreateFileGroupListEntry(&groups, "bin", TREE_ARCH)->id, 2);
}

} // namespace
