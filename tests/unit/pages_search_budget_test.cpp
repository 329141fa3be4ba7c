// The bounds of one package search: the limits on the search text, and the budget of database
// work that interrupts the statements of every connection it watches once it is spent.
#include "database.h"
#include "search_budget.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SearchBounds, TextLengthAndWildcards) {
    EXPECT_TRUE(isSearchWithinBounds("gtk theme engine for gnome"));
    EXPECT_TRUE(isSearchWithinBounds("perl-Net_SSLeay"));
    EXPECT_TRUE(isSearchWithinBounds(std::string(SEARCH_TEXT_MAX, 'a')));
    EXPECT_FALSE(isSearchWithinBounds(std::string(SEARCH_TEXT_MAX + 1, 'a')));
    EXPECT_TRUE(isSearchWithinBounds("a" + std::string(SEARCH_WILDCARDS_MAX, '_')));
    EXPECT_FALSE(isSearchWithinBounds("e" + std::string(2000, '_') + "Q"));
    EXPECT_FALSE(isSearchWithinBounds("a%b_c d%e_f g%h_i j%k_l"));
}

// Counts from 1 to `n` in the library's virtual machine; the count reached.
long long countTo(sqlite3* db, long long n) {
    Statement count(db,
                    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                        std::to_string(n) + ") SELECT count(*) FROM c");
    return count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
}

TEST(SearchBudget, InterruptsEveryConnectionOnceSpent) {
    TempDir dir;
    sqlite3* a = nullptr;
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "a.db").c_str(), &a), SQLITE_OK);
    ASSERT_EQ(sqlite3_open((dir.path() / "b.db").c_str(), &b), SQLITE_OK);
    Connection first(a), second(b);
    SearchBudget budget(2000000);
    budget.watch(a);
    budget.watch(b);
    EXPECT_EQ(countTo(a, 1000), 1000); // a small statement runs to its end
    EXPECT_FALSE(budget.spent());
    EXPECT_EQ(countTo(b, 100000000), -1); // a large one ends early
    EXPECT_TRUE(budget.spent());
    EXPECT_EQ(countTo(a, 1000), -1); // and so does everything after it
}

TEST(SearchBudget, SpendAllStopsTheFirstStatement) {
    TempDir dir;
    sqlite3* a = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / "a.db").c_str(), &a), SQLITE_OK);
    Connection db(a);
    SearchBudget budget(2000000);
    budget.watch(a);
    budget.spendAll();
    EXPECT_TRUE(budget.spent());
    EXPECT_EQ(countTo(a, 100000), -1);
}

} // namespace
