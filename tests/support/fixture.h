// Fixture distributions for tests: repository databases built from the product schema (read
// through schema.h, as ovelyn-index reads it) plus small SQL data files, and a tarnwick.conf, in a
// test's temporary directory.
//
// A fixture is a folder tests/fixtures/<name>/ holding
//   tarnwick.conf            the configuration; @DIR@ stands for the temporary directory, so
//                            REPOSITORY_DIR=@DIR@/ points the repositories at the databases
//   <tag>-<arch>.sql         data of the binary package database <tag>-<arch>.db
//   <tag>-sources.sql        data of the source package database <tag>-sources.db
//   <tag>-<arch>-files.sql   data of the file-list database <tag>-<arch>-files.db
//   anything else            copied as it is (for example specs/<package>.spec)
//
// Every function throws std::runtime_error, naming the file and the SQLite message, when the
// SQL does not run, so a broken fixture fails the test at once.
#pragma once

#include "temp_dir.h"

#include <string>

// Builds the fixture tests/fixtures/<name>/ in `dir`, replacing what is there.
void buildFixture(const std::string& name, const TempDir& dir);

// Creates (or replaces) the database `file` (such as "devel-i586.db") in `dir` from the schema
// section its name selects ("-sources.db": sources, "-files.db": files, else binary) and `sql`.
void writeDatabase(const TempDir& dir, const std::string& file, const std::string& sql);

// Creates (or replaces) the database `file` in `dir` holding only what `sql` creates: for
// databases that lack tables or columns of the schema.
void writeBareDatabase(const TempDir& dir, const std::string& file, const std::string& sql);

// Runs `sql` on the existing database `file` in `dir`, e.g. to add rows to a built fixture; the
// full-text tables of the search index are filled afresh after it.
void runSql(const TempDir& dir, const std::string& file, const std::string& sql);

// The statements that fill the search index of the database `file` (such as "devel-i586.db")
// afresh from its rows: what runSql runs after its SQL.
const std::string& searchIndexRefills(const std::string& file);

// Writes `text` as the tarnwick.conf of `dir`, with every @DIR@ replaced by the directory.
void writeConfiguration(const TempDir& dir, const std::string& text);
