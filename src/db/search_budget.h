// The bounds of the work one package search may cost: limits on the search text that no real
// search reaches, and a budget of database work shared by every statement of the request.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string_view>

// The longest search text, in bytes, and the most LIKE wildcards ('%', '_', and the blanks that
// become '%') it may hold; each wildcard multiplies what a LIKE comparison may cost.
inline constexpr std::size_t SEARCH_TEXT_MAX = 256;
inline constexpr int SEARCH_WILDCARDS_MAX = 10;

// Whether a search text (the query, blanks included) stays within the two limits.
bool isSearchWithinBounds(std::string_view text);

// Database work counted in steps of the library's virtual machine, over every connection it
// watches. Once the budget is spent, the statement running is interrupted (its step ends the
// rows) and so is every later one.
class SearchBudget {
  public:
    explicit SearchBudget(long long steps) : left_(steps / PROGRESS_INTERVAL) {}
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

    // Counts the statements of `db` (a null connection is left alone) against the budget; the
    // budget must outlive the connection's statements.
    void watch(sqlite3* db);
    // Spends what is left, so that no further work is done.
    void spendAll() { left_ = 0; }
    bool spent() const { return left_ <= 0; }

  private:
    static constexpr int PROGRESS_INTERVAL = 1000; // steps between two calls of the handler
    static int onProgress(void* budget);

    long long left_; // calls of the handler left
};
