// Prepared statements that a lasting connection keeps when their holders let them go, to give
// them back to the next holder of the same text instead of preparing it again.
#pragma once

#include <sqlite3.h>

// From now on `db` keeps the statements its holders let go (a connection that serves many
// requests). At most a few dozen are kept; when more come, the ones kept are let go.
void shelveStatementsOf(sqlite3* db);

// A statement prepared on `db` for exactly the text `sql` and let go since, rewound and with its
// bindings cleared; null when `db` keeps none such.
sqlite3_stmt* takeShelvedStatement(sqlite3* db, const char* sql);

// Rewinds `statement` and clears its bindings to keep it, when its connection keeps statements;
// else finalizes it. Null is left alone.
void letGoOfStatement(sqlite3_stmt* statement);

// Finalizes the statements `db` keeps: when the files attached to it change (the names of a
// statement text are then resolved among other files) and, with `stop`, before it closes.
void clearShelvedStatements(sqlite3* db, bool stop = false);
