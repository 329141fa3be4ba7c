// Merging and closing lists of required packages.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "headerlist.h"
#include "model_test_repositories.h"
#include "requirelist.h"

namespace {

// Packages by name, and lists of them built from names; it keeps every list it is given.
class Packages {
  public:
    // Creates the package on first use with all fields zero, so its requirelist starts as null.
    // The name points into the map's own key, which is valid for the package's whole life because
    // std::map does not move its nodes.
    headerList* operator[](const std::string& name) {
        auto& pkg = packages_[name];
        if (!pkg.name) pkg.name = const_cast<char*>(packages_.find(name)->first.c_str());
        return &pkg;
    }
    // Adds the names from last to first, each in front of the list so far, which leaves them in
    // the given order. No names give a null list.
    requireList* list(const std::vector<std::string>& names) {
        requireList* head = nullptr;
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            head = new requireList{(*this)[*it], head};
        return keep(head);
    }
    // Returns its argument, so that a call can be wrapped around an expression that makes a list.
    requireList* keep(requireList* list) {
        lists_.push_back(list);
        return list;
    }

  private:
    std::map<std::string, headerList> packages_;
    std::vector<requireList*> lists_;
};

std::string names(const requireList* list) {
    std::string text;
    for (; list; list = list->next)
        text += std::string(list->header->name) + " ";
    return text;
}

struct MergeCase {
    std::vector<std::string> base, insert;
    std::string merged;
};

TEST(MergeRequireLists, InsertsMissingNamesInOrder) {
    // Both inputs are sorted by name, and so is the result. A name in both lists appears once,
    // either list may be empty, and the inserted list must read the same afterwards.
    const MergeCase cases[] = {
        {{"a", "d"}, {"b", "c"}, "a b c d "},
        {{"a", "b", "d"}, {"b"}, "a b d "},
        {{"b"}, {"a"}, "a b "},
        {{}, {"a", "b"}, "a b "},
        {{"a", "b"}, {}, "a b "},
        {{"b", "d"}, {"a", "b", "c", "e"}, "a b c d e "},
    };
    for (const auto& c : cases) {
        Packages& packages = *model_test::keepUntilExit(new Packages);
        requireList* insert = packages.list(c.insert);
        const std::string insertBefore = names(insert);
        requireList* merged = packages.keep(mergeRequireLists(packages.list(c.base), insert));
        EXPECT_EQ(names(merged), c.merged);
        EXPECT_EQ(names(insert), insertBefore);
    }
}

TEST(MergeRequireLists, NewEntriesAreCopies) {
    Packages& packages = *model_test::keepUntilExit(new Packages);
    requireList* insert = packages.list({"b"});
    requireList* merged = packages.keep(mergeRequireLists(packages.list({"a"}), insert));
    ASSERT_NE(merged->next, nullptr);
    // The node is new but its header pointer is the same, so lists can be changed separately while
    // they share the packages.
    EXPECT_NE(merged->next, insert);
    EXPECT_EQ(merged->next->header, insert->header);
}

TEST(RecurseRequireList, ClosesOverRequiredPackages) {
    Packages& p = *model_test::keepUntilExit(new Packages);
    p["P"]->requirelist = p.list({"Q"});
    p["Q"]->requirelist = p.list({"R"});
    // P requires only Q directly and gets R through Q's list. R requires nothing: its list stays
    // null, yet it is marked as visited like the others.
    EXPECT_EQ(names(recurseRequireList(p["P"])), "Q R ");
    EXPECT_EQ(names(p["Q"]->requirelist), "R ");
    EXPECT_EQ(p["R"]->requirelist, nullptr);
    for (const char* name : {"P", "Q", "R"})
        EXPECT_EQ(p[name]->recursed, 1) << name;
}

TEST(RecurseRequireList, CyclesEnd) {
    Packages& p = *model_test::keepUntilExit(new Packages);
    // The ring is a, b, c and back to a, with d hanging on c. Everything on the ring reaches
    // everything else, so each list names its own package too, and d arrives in all three.
    p["a"]->requirelist = p.list({"b"});
    p["b"]->requirelist = p.list({"c"});
    p["c"]->requirelist = p.list({"a", "d"});
    EXPECT_EQ(names(recurseRequireList(p["a"])), "a b c d ");
    // c met a while a's closure was in progress: it took a's list as it stood (b).
    EXPECT_EQ(names(p["c"]->requirelist), "a b c d ");
    EXPECT_EQ(names(p["b"]->requirelist), "a b c d ");
}

TEST(PrintRequireList, NamesEachFollowedByABlank) {
    Packages& p = *model_test::keepUntilExit(new Packages);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    // Returns 0 after printing. The text is compared only after the stream is closed, when the
    // buffer is complete.
    EXPECT_EQ(printRequireList(f, p.list({"bash", "glibc"})), 0);
    std::fclose(f);
    EXPECT_STREQ(text, "bash glibc ");
    free(text);
}

} // namespace
