// The rows of one page of a search list. Where the database holds the search index (the
// full-text tables, the name indexes without case and the row rank of the schema), the list is
// read tier by tier in ranking order and reading stops once the rows of the page are certain;
// otherwise the plain statement runs, and where a tier does not prepare, the plain statement
// gives the rest of the page. Both give the same rows in the same order.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "search_index_terms.h"
#include "search_statements.h"

// The patterns made from the search text and the page of rows asked for.
struct SearchText {
    search_sql::Patterns patterns;
    int limit;  // rows per list
    int offset; // rows of each list to skip
};

// The values the statements of a list bind by name.
struct SearchValues {
    SearchText text;
    std::string trigrams;           // the full-text query of T's trigrams
    std::optional<NameRange> range; // the names beginning with T
    std::string candidates = "[]";  // a JSON array of row ids
    // The full-text query of the scans of the candidates in key order: what the table of the
    // searched columns was asked when the plan asked whether its candidates are few (which may
    // leave out common trigrams and add those of the two-letter runs); `trigrams` before that.
    std::string scanMatch = {};
};

class SearchRows {
  public:
    // Prepares the list `list` on `db` (nothing when `db` is null), for the page of `text` and
    // the `ahead` rows after it, which stepAhead() reads once the page is read.
    SearchRows(sqlite3* db, const search_sql::SearchList& list, const SearchText& text,
               long long ahead = 0);

    // Whether the list's statements prepared.
    explicit operator bool() const { return static_cast<bool>(rows_); }
    // Whether the rows so far came from the tiers of the indexed plan alone (not from the plain
    // statement, for the whole list or for the rest of it).
    bool readByIndex() const { return indexed_ && !plainRest_; }
    // Advances to the next row of the page; false after its last row.
    bool step() { return readUpTo(wanted()); }
    // After the page, advances to the next of the rows after it; false after the last of them.
    bool stepAhead() { return readUpTo(wanted() + ahead_); }

    // Every tier has the columns of the plain statement.
    int column(const char* name, const char* table = nullptr) const {
        return rows_.column(name, table);
    }
    sqlite3_int64 integer(int index) const { return rows_.integer(index); }
    const char* text(int index) const { return rows_.text(index); }

  private:
    // The rows of the page, those skipped included.
    long long wanted() const;
    // Advances to the next row while fewer than `end` rows are read; false when no row follows.
    bool readUpTo(long long end);
    bool prepareIndexed();
    // Binds the statement read to give the rows of the list before row `end` (from 0).
    void readTo(long long end);
    // Runs the statement read again, bound to `end`, past the rows it gave; false when they do
    // not come again.
    bool readOn(long long end);
    // Moves on to the next tier, bound to `end`; false after the last one.
    bool nextTier(long long end);

    sqlite3* db_;
    const search_sql::SearchList& list_;
    SearchValues values_;
    // The statement read: the plain statement (which skips the offset itself), or the tier being
    // read. The tiers give the first offset plus limit rows of the list; each is prepared when the
    // one before it has given all its rows. The statement read is bound to end with the page;
    // for the rows ahead, it runs again.
    Statement rows_;
    std::vector<std::string> tiers_;
    std::size_t nextTier_ = 0;
    bool indexed_ = false;
    bool plainRest_ = false; // a tier did not prepare: the plain statement gives the rest
    long long ahead_;        // rows after the page that stepAhead() may read
    long long read_ = 0;     // rows read so far, those skipped before the page included
    long long start_ = 0;    // the row of the list that the statement read begins with
    long long bound_ = 0;    // the row before which it ends
    bool finished_ = false;  // the statements gave their last row, or failed
};
