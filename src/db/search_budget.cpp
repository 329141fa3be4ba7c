// The bounds of one package search: the search text limits and the budget of database work.
#include "search_budget.h"

#include <algorithm>

bool isSearchWithinBounds(std::string_view text) {
    const auto wildcards = std::count_if(text.begin(), text.end(),
                                         [](char c) { return c == '%' || c == '_' || c == ' '; });
    return text.size() <= SEARCH_TEXT_MAX && wildcards <= SEARCH_WILDCARDS_MAX;
}

void SearchBudget::watch(sqlite3* db) {
    if (db) sqlite3_progress_handler(db, PROGRESS_INTERVAL, onProgress, this);
}

int SearchBudget::onProgress(void* budget) {
    auto* self = static_cast<SearchBudget*>(budget);
    if (self->left_ > 0) --self->left_;
    return self->spent() ? 1 : 0;
}
