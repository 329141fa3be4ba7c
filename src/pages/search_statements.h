// The statements of the package search and the patterns of its search text, shared by the page
// and by the benchmark that runs the same texts in the sqlite3 shell. Every request text is a
// named parameter:
//   :exact     the search text T (the query cut to 4095 bytes, blanks as '%')
//   :prefix    T followed by '%'
//   :contains  '%', T and '%'
//   :limit     rows per list;  :offset  rows of the list to skip
// Each ranking key is a truth value: DESC puts the rows for which it holds first, ASC last.
// A name that matches :exact or :prefix also matches :contains, so the WHERE clauses of the
// capability and file lists already make their "contains" key true for every row; it is left
// out of their ORDER BY.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace search_sql {

// The longest search text T, in bytes.
inline constexpr std::size_t SEARCH_TEXT_BYTES = 4095;

// The three patterns bound as :exact, :prefix and :contains.
struct Patterns {
    std::string exact;    // T: the query cut to SEARCH_TEXT_BYTES, every blank replaced by '%'
    std::string prefix;   // T followed by '%'
    std::string contains; // '%', T and '%'
};

inline Patterns patternsOf(std::string_view query) {
    std::string text(query.substr(0, SEARCH_TEXT_BYTES));
    for (char& c : text)
        if (c == ' ') c = '%';
    return {text, text + "%", "%" + text + "%"};
}

// Binary packages of one architecture whose name, summary, version or description contains T.
inline constexpr char BINARY_PACKAGES[] =
    "SELECT * FROM packages"
    " WHERE name LIKE :contains OR summary LIKE :contains OR version LIKE :contains"
    " OR description LIKE :contains"
    " ORDER BY name = :exact DESC, name LIKE :prefix DESC, name LIKE :contains DESC,"
    " groupdescr LIKE 'Graphical Desktop/%' DESC, groupdescr LIKE 'Applications/%' DESC,"
    " groupdescr LIKE 'Development/%', groupdescr LIKE 'Documentation%',"
    " groupdescr LIKE 'System/Libraries%', name LIKE '%-devel', name LIKE '%-debug'"
    " LIMIT :limit OFFSET :offset";

// The source package that built a binary package (:id is packages.id_source).
inline constexpr char SOURCE_OF_PACKAGE[] = "SELECT * FROM sources WHERE id = :id";

// Packages providing a capability whose name contains T. The capability names are scanned
// first and only the matching ones joined (CROSS JOIN fixes that order; the planner would
// otherwise walk every package's provides); the result columns keep the order of
// packages, provides, provided.
inline constexpr char PROVIDES[] =
    "SELECT packages.*, provides.*, provided.* FROM provided CROSS JOIN provides"
    " CROSS JOIN packages"
    " WHERE provides.id_package = packages.id AND provided.id = provides.id_provided"
    " AND provided.name LIKE :contains"
    " ORDER BY provided.name = :exact DESC, provided.name LIKE :prefix DESC"
    " LIMIT :limit OFFSET :offset";

// Packaged file system nodes whose base name contains T, with the packages shipping them.
inline constexpr char FILES[] =
    "SELECT * FROM files, packages_files_rel"
    " WHERE packages_files_rel.id_file = files.id AND files.name LIKE :contains"
    " ORDER BY files.name = :exact DESC, files.name LIKE :prefix DESC"
    " LIMIT :limit OFFSET :offset";

// Source packages whose name, summary, version or description contains T.
inline constexpr char SOURCES[] =
    "SELECT * FROM sources"
    " WHERE name LIKE :contains OR summary LIKE :contains OR version LIKE :contains"
    " OR description LIKE :contains"
    " ORDER BY name = :exact DESC, name LIKE :prefix DESC, name LIKE :contains DESC"
    " LIMIT :limit OFFSET :offset";

} // namespace search_sql
