// The bounds of one package search: the limits on the search text, and the budget of database
// work that interrupts the statements of every connection it watches once it is spent (every
// connection of the databases of a search).
#include "database.h"
#include "request_databases.h"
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

// Every file that the databases of a search open counts against their one budget, whichever
// list opened it; other databases have none.
TEST(SearchBudget, CountsEveryFileTheDatabasesOfASearchOpen) {
    TempDir dir;
    std::string files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = (dir.path() / ("file" + std::to_string(i) + ".db")).string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(files[i].c_str(), &db), SQLITE_OK);
        Connection created(db);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    RequestDatabases search(RequestDatabases::SearchWork{2000000});
    ASSERT_NE(search.budget(), nullptr);
    OpenDatabase* first = search.open(files[0]);
    OpenDatabase* second = search.open(files[1], nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(countTo(first->get(), 1000), 1000);
    EXPECT_EQ(countTo(second->get(), 100000000), -1);
    EXPECT_TRUE(search.budget()->spent());
    EXPECT_EQ(countTo(first->get(), 1000), -1);
    OpenDatabase* later = search.open(files[2]);
    ASSERT_TRUE(later);
    EXPECT_EQ(countTo(later->get(), 1000), -1); // opened after the budget ran out

    RequestDatabases page;
    EXPECT_EQ(page.budget(), nullptr);
    OpenDatabase* unbounded = page.open(files[2]);
    ASSERT_TRUE(unbounded);
    EXPECT_EQ(countTo(unbounded->get(), 3000000), 3000000);
}

} // namespace
