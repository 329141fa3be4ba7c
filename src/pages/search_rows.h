// The rows of one page of a search list. Where the database holds the search index (the
// full-text tables, the name indexes without case and the row rank of the schema), the list is
// read tier by tier in ranking order and reading stops once the rows of the page are certain;
// otherwise, or when an index statement does not prepare, the plain statement runs. Both give
// the same rows in the same order.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "database.h"
#include "search_statements.h"

// The patterns made from the search text and the page of rows asked for.
struct SearchText {
    search_sql::Patterns patterns;
    int limit;  // rows per list
    int offset; // rows of each list to skip
};

class SearchRows {
  public:
    // Prepares the list `list` on `db` (nothing when `db` is null).
    SearchRows(sqlite3* db, const search_sql::SearchList& list, const SearchText& text);

    // Whether the list's statements prepared.
    explicit operator bool() const { return !tiers_.empty(); }
    // Advances to the next row of the page; false after its last row.
    bool step();

    int column(const char* name, const char* table = nullptr) const {
        return tiers_.empty() ? -1 : tiers_.front().column(name, table);
    }
    sqlite3_int64 integer(int index) const { return tiers_[current_].integer(index); }
    const char* text(int index) const { return tiers_[current_].text(index); }

  private:
    bool prepareIndexed(sqlite3* db, const search_sql::SearchList& list, const SearchText& text);

    // The statements read one after the other: the plain statement alone (which skips the
    // offset itself), or the tiers, which give the first `wanted_` rows of the list.
    std::vector<Statement> tiers_;
    bool indexed_ = false;
    std::size_t current_ = 0;
    long long read_ = 0;   // rows the tiers gave so far
    long long offset_ = 0; // rows of the tiers skipped before the page
    long long wanted_ = 0; // offset plus limit
};
