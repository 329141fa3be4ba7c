// The statements of the path search (path_search.h), shared by the page and by the benchmark
// that runs the same statements in the sqlite3 shell.
#pragma once

#include <string>

namespace path_sql {

// The node named ?2 in directory ?1 (-1: the root).
inline constexpr char CHILD[] = "SELECT id FROM files WHERE parent = ?1 AND name = ?2";

// The shipped nodes of directory :parent whose names lie from :name up to :end (without `bounded`,
// with no end), with their packages, in byte order of the names; one page of them.
inline std::string namesInRange(bool bounded) {
    return std::string("SELECT files.name AS file_name, packages_files_rel.*"
                       " FROM files CROSS JOIN packages_files_rel"
                       " WHERE files.parent = :parent AND files.name >= :name") +
           (bounded ? " AND files.name < :end" : "") +
           " AND packages_files_rel.id_file = files.id"
           " ORDER BY files.name, packages_files_rel.rowid LIMIT :limit OFFSET :offset";
}

// Whether node ?1 is a directory: it has entries, or a package ships it as one.
inline constexpr char IS_DIRECTORY[] = "SELECT EXISTS (SELECT 1 FROM files WHERE parent = ?1)"
                                       " OR EXISTS (SELECT 1 FROM packages_files_rel"
                                       " WHERE id_file = ?1 AND flags & 16384)";

// One page (?2 rows after ?3) of the entries of directory ?1, in byte order of their names.
inline constexpr char ENTRIES[] =
    "SELECT id, name FROM files WHERE parent = ?1 ORDER BY name LIMIT ?2 OFFSET ?3";

} // namespace path_sql
