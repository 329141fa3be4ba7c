// The layout version of the schema (schema.sql): ovelyn-index writes it into the header's user
// version of every file, and the search reads a file's search index only where the file carries
// the version this program was built with. Raise it with every change of the schema that the
// search index's statements read differently: a table, a column or index of the search index,
// or the ranking (search_rank.cmake), whose stored rank would otherwise disagree with the rank
// the plain statements compute.
#pragma once

#include <sqlite3.h>

#include "header_fields.h"

inline constexpr int SCHEMA_LAYOUT_VERSION = 2;
inline constexpr HeaderField LAYOUT_FIELD = {"user_version", 60};

// The layout version in the header of the database `schema` of `db`; 0 when none is written.
int layoutVersionOf(sqlite3* db, const char* schema);

// Whether the search index of the database "main" of `db` may be read: it carries
// SCHEMA_LAYOUT_VERSION. Where it does not, once per file in a request: "Warning: search index of
// FILE is of layout N, this program reads layout M; searching without it" on standard error.
bool readableSearchLayout(sqlite3* db);

// Forgets the files reported, for the next request of the process.
void forgetReportedLayouts();
