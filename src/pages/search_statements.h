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
    const char* otherColumns;
    const char* nameText;
    // An index that holds the names in rowKeys order, or null.
    const char* rankIndex;
};

// Binary packages of one architecture whose name, summary, version or description contains T.
inline constexpr SearchList PACKAGES = {
    "packages.*",
    "packages",
    "",
    "(packages.name LIKE :contains OR packages.summary LIKE :contains"
    " OR packages.version LIKE :contains OR packages.description LIKE :contains)",
    "packages",
    "packages.name = :exact DESC, packages.name LIKE :prefix DESC,"
    " packages.name LIKE :contains DESC",
    "packages.groupdescr LIKE 'Graphical Desktop/%' DESC,"
    " packages.groupdescr LIKE 'Applications/%' DESC, packages.groupdescr LIKE 'Development/%',"
    " packages.groupdescr LIKE 'Documentation%', packages.groupdescr LIKE 'System/Libraries%',"
    " packages.name LIKE '%-devel', packages.name LIKE '%-debug', packages.id",
    "packages_text",
    "packages_name_nocase",
    "packages INDEXED BY packages_search_rank",
    "packages.search_rank, packages.id",
    "(packages.summary LIKE :contains OR packages.version LIKE :contains"
    " OR packages.description LIKE :contains)",
    "packages_name_text",
    "packages_search_rank",
};

// Packages providing a capability whose name contains T. The capability names are scanned
// first and only the matching ones joined (CROSS JOIN fixes that order; the planner would
// otherwise walk every package's provides); the result columns keep the order of
// packages, provides, provided.
inline constexpr SearchList PROVIDES = {
    "packages.*, provides.*, provided.*",
    "provided CROSS JOIN provides CROSS JOIN packages",
    "provides.id_package = packages.id AND provided.id = provides.id_provided AND ",
    "provided.name LIKE :contains",
    "provided",
    "provided.name = :exact DESC, provided.name LIKE :prefix DESC",
    "provided.id, provides.rowid",
    "provided_text",
    "provided_name_nocase",
    "provided NOT INDEXED CROSS JOIN provides CROSS JOIN packages",
    "provided.id, provides.rowid",
    nullptr,
    nullptr,
    nullptr,
};

// Packaged file system nodes whose base name contains T, with the packages shipping them.
inline constexpr SearchList FILES = {
    "files.*, packages_files_rel.*",
    "files CROSS JOIN packages_files_rel",
    "packages_files_rel.id_file = files.id AND ",
    "files.name LIKE :contains",
    "files",
    "files.name = :exact DESC, files.name LIKE :prefix DESC",
    "files.id, packages_files_rel.rowid",
    "files_text",
    "files_name_nocase",
    "files NOT INDEXED CROSS JOIN packages_files_rel",
    "files.id, packages_files_rel.rowid",
    nullptr,
    nullptr,
    nullptr,
};

// Source packages whose name, summary, version or description contains T.
inline constexpr SearchList SOURCES = {
    "sources.*",
    "sources",
    "",
    "(sources.name LIKE :contains OR sources.summary LIKE :contains"
    " OR sources.version LIKE :contains OR sources.description LIKE :contains)",
    "sources",
    "sources.name = :exact DESC, sources.name LIKE :prefix DESC, sources.name LIKE :contains DESC",
    "sources.id",
    "sources_text",
    "sources_name_nocase",
    "sources NOT INDEXED",
    "sources.id",
    "(sources.summary LIKE :contains OR sources.version LIKE :contains"
    " OR sources.description LIKE :contains)",
    "sources_name_text",
    nullptr,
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
