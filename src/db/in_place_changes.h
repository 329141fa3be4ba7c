// Files that another program may change in place while a page reads them: those not opened
// immutable (files of other writers, a file that a tool such as the sqlite3 shell writes). Each
// statement reads such a file as it is when the statement starts, so a page whose statements ran
// before and after another program's commit would combine two versions of the file. The data
// version of each such file is taken when it opens and looked at again before it is closed or
// detached; a page that met a change is run again (front/main.cpp).
#pragma once

#include <sqlite3.h>

// Starts watching the database `schema` of `db` ("main" or an attached file's schema name),
// unless it is opened immutable.
void watchInPlaceChanges(sqlite3* db, const char* schema);

// Ends the watch of `schema` of `db` (null: of every schema of `db`) before it is detached or
// `db` closed, noting whether its file changed since the watch began.
void endInPlaceWatch(sqlite3* db, const char* schema);

// Whether a watched file changed while the page read it, since the last forgetInPlaceChanges.
bool metInPlaceChanges();

// Forgets the changes met, for a page run again from the start.
void forgetInPlaceChanges();
