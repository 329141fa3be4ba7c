// The statements of the package search and the patterns of its search text, shared by the page
// and by the benchmark that runs the same texts in the sqlite3 shell. Every request text is a
// named parameter:
//   :exact     the search text T (the query, blanks as '%')
//   :prefix    T followed by '%'
//   :contains  '%', T and '%'
//   :limit     rows per list;  :offset  rows of the list to skip
// Each ranking key is a truth value: DESC puts the rows for which it holds first, ASC last. Rows
// equal on every key come in the order of the tables' keys (the last ORDER BY terms), which is
// also the order in which the tables are scanned.
//
// Each list is one `SearchList` shape: its plain statement reads every row and sorts the matches;
// the indexed statements (search_rows.cpp) read the same rows tier by tier from the search index
// tables of the schema, and take the same columns, conditions and keys from the shape.
#pragma once

#include <string>
#include <string_view>

#include "search_rank.h"

namespace search_sql {

// The three patterns bound as :exact, :prefix and :contains.
struct Patterns {
    std::string exact;    // T: the query, every blank replaced by '%'
    std::string prefix;   // T followed by '%'
    std::string contains; // '%', T and '%'
};

// The page searches no text beyond its bounds (SEARCH_TEXT_MAX bytes, search_budget.h), so
// the query is taken whole.
inline Patterns patternsOf(std::string_view query) {
    std::string text(query);
    for (char& c : text)
        if (c == ' ') c = '%';
    return {text, text + "%", "%" + text + "%"};
}

// One search list: the pieces its statements are made of.
struct SearchList {
    const char* columns;  // the result columns
    const char* tables;   // the tables, joined in scan order
    const char* joins;    // the join conditions followed by " AND ", or ""
    const char* matches;  // the condition of the rows listed: some searched column contains T
    const char* table;    // the table whose `name` the name keys rank; its `id` is its key
    const char* nameKeys; // the ORDER BY keys that depend on T (on `table`.name)
    const char* rowKeys;  // the ORDER BY keys that depend on the row alone, then the tie keys
    // Search index: the full-text table over the searched columns of `table`, its index on
    // `name` without case; the tables as scanned in rowKeys order without a sort, and that
    // order.
    const char* textIndex;
    const char* nameIndex;
    const char* rankTables;
    const char* rankOrder;
    // The condition on the searched columns other than `name`, and the full-text table of the
    // names alone; both null when only `name` is searched.
    const char* otherColumns = nullptr;
    const char* nameText = nullptr;
    // An index that holds the names in rowKeys order, or null.
    const char* rankIndex = nullptr;
};

// Binary packages of one architecture whose name, summary, version or description contains T.
inline constexpr SearchList PACKAGES = {
    .columns = "packages.*",
    .tables = "packages",
    .joins = "",
    .matches = "(packages.name LIKE :contains OR packages.summary LIKE :contains"
               " OR packages.version LIKE :contains OR packages.description LIKE :contains)",
    .table = "packages",
    .nameKeys = "packages.name = :exact DESC, packages.name LIKE :prefix DESC,"
                " packages.name LIKE :contains DESC",
    .rowKeys = PACKAGES_ROW_KEYS, // the rank table, src/db/search_rank.cmake
    .textIndex = "packages_text",
    .nameIndex = "packages_name_nocase",
    .rankTables = "packages INDEXED BY packages_search_rank",
    .rankOrder = "packages.search_rank, packages.id",
    .otherColumns = "(packages.summary LIKE :contains OR packages.version LIKE :contains"
                    " OR packages.description LIKE :contains)",
    .nameText = "packages_name_text",
    .rankIndex = "packages_search_rank",
};

// Packages providing a capability whose name contains T. The capability names are scanned
// first and only the matching ones joined (CROSS JOIN fixes that order; the planner would
// otherwise walk every package's provides); the result columns keep the order of
// packages, provides, provided.
inline constexpr SearchList PROVIDES = {
    .columns = "packages.*, provides.*, provided.*",
    .tables = "provided CROSS JOIN provides CROSS JOIN packages",
    .joins = "provides.id_package = packages.id AND provided.id = provides.id_provided AND ",
    .matches = "provided.name LIKE :contains",
    .table = "provided",
    .nameKeys = "provided.name = :exact DESC, provided.name LIKE :prefix DESC",
    .rowKeys = "provided.id, provides.rowid",
    .textIndex = "provided_text",
    .nameIndex = "provided_name_nocase",
    .rankTables = "provided NOT INDEXED CROSS JOIN provides CROSS JOIN packages",
    .rankOrder = "provided.id, provides.rowid",
};

// Packaged file system nodes whose base name contains T, with the packages shipping them.
inline constexpr SearchList FILES = {
    .columns = "files.*, packages_files_rel.*",
    .tables = "files CROSS JOIN packages_files_rel",
    .joins = "packages_files_rel.id_file = files.id AND ",
    .matches = "files.name LIKE :contains",
    .table = "files",
    .nameKeys = "files.name = :exact DESC, files.name LIKE :prefix DESC",
    .rowKeys = "files.id, packages_files_rel.rowid",
    .textIndex = "files_text",
    .nameIndex = "files_name_nocase",
    .rankTables = "files NOT INDEXED CROSS JOIN packages_files_rel",
    .rankOrder = "files.id, packages_files_rel.rowid",
};

// Source packages whose name, summary, version or description contains T.
inline constexpr SearchList SOURCES = {
    .columns = "sources.*",
    .tables = "sources",
    .joins = "",
    .matches = "(sources.name LIKE :contains OR sources.summary LIKE :contains"
               " OR sources.version LIKE :contains OR sources.description LIKE :contains)",
    .table = "sources",
    .nameKeys =
        "sources.name = :exact DESC, sources.name LIKE :prefix DESC, sources.name LIKE :contains DESC",
    .rowKeys = "sources.id",
    .textIndex = "sources_text",
    .nameIndex = "sources_name_nocase",
    .rankTables = "sources NOT INDEXED",
    .rankOrder = "sources.id",
    .otherColumns = "(sources.summary LIKE :contains OR sources.version LIKE :contains"
                    " OR sources.description LIKE :contains)",
    .nameText = "sources_name_text",
};

// The plain statement of a list: every matching row, ranked, one page of them.
inline std::string plainStatement(const SearchList& list) {
    return std::string("SELECT ") + list.columns + " FROM " + list.tables + " WHERE " + list.joins +
           list.matches + " ORDER BY " + list.nameKeys + ", " + list.rowKeys +
           " LIMIT :limit OFFSET :offset";
}

// The source package that built a binary package (:id is packages.id_source).
inline constexpr char SOURCE_OF_PACKAGE[] = "SELECT * FROM sources WHERE id = :id";

} // namespace search_sql
