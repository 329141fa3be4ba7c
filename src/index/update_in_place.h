// An update changes a copy of each database instead of writing it afresh: the writers put the
// rows a full run would write into temporary tables of the same names, and only where those
// differ from the copy's rows is the copy changed. Row ids are part of the comparison (the pages
// order rows by them), so the changed copy holds exactly the rows of a full run, and its search
// index (full-text tables, trigram counts and pairs) says what filling it from those rows says.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

// `path`, a database a run wrote, opened read-only; with "cannot read PATH: reason" in `error`
// when it does not open.
Connection openWrittenDatabase(const std::string& path, std::string& error);

// Why the database `path` cannot be copied and changed by an update ("no database F", "F was not
// written by ovelyn-index", "F is of an older layout", "cannot read F: reason"); empty when it
// can.
std::string whyNotChangeableInPlace(const std::string& path);

// Creates, in the temporary schema of `db`, a table of the name and declaration of each table of
// its main schema that the writers fill (every table but those of the search index), so that the
// writers' inserts, which name their tables without a schema, go there. False with the library's
// message in `error`.
bool createRowTables(sqlite3* db, std::string& error);

enum class InPlaceChange {
    DONE,     // main holds the rows of the temporary tables
    TOO_MANY, // so many rows of a table with a full-text table differ that writing the file
              // afresh costs less; main is left partly changed, to be thrown away
    FAILED,   // with the library's message
};

// Changes the main schema of `db` into the rows of the temporary tables: deletes the rows they
// lack or hold otherwise, inserts the rows they add, each full-text table told of both through
// its own 'delete' and insert, and sets the trigram counts and pairs of every trigram of a text
// that came or went. Drops the temporary tables. Call inside the transaction of the inserts.
InPlaceChange applyRowDifferences(sqlite3* db, std::string& error);

// One row a writer is about to write: its rowid and the values of some of its columns as the
// writer binds them (texts as given to Insert::text, integers as their decimal text, none for
// NULL).
struct ForeseenRow {
    long long rowid = 0;
    std::vector<std::optional<std::string>> values;
};

// The rows a writer is about to write into `name`, a table with a full-text table: `rows` of
// them, `row(position)` giving the one at each position from 0, with the values of `columns`.
struct ForeseenTable {
    std::string name;
    std::vector<std::string> columns;
    std::size_t rows = 0;
    std::function<ForeseenRow(std::size_t position)> row;
};

// Whether so many of `table`'s rows would differ from those of the database `path` that
// applyRowDifferences on a copy of it would find TOO_MANY: judged, before any copy is made, from
// a sample of the rows spread over the table, each compared with the row of its rowid in
// `path`. A wrong guess costs time only, since both ways give the same rows; false when `path`
// cannot be read.
bool foreseesTooManyChanged(const std::string& path, const ForeseenTable& table);
