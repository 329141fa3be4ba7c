// Failures to read a database file that is there: a file that does not open, attach or give its
// schema, and a statement that fails while it runs (damaged pages, a lock held too long, an
// input or output error). Each fails the reply instead of reading as fewer rows: a reply for
// programs answers "503 Service Unavailable" (reply::fail), a page shows a short message in its
// element instead of what it wrote (databaseReadFailed).
#pragma once

#include <sqlite3.h>

#include <string>

// How long a connection waits for a lock another program holds on one of its files before a
// step gives up with SQLITE_BUSY. Files opened immutable take no locks and never wait.
inline constexpr int BUSY_TIMEOUT_MS = 200;

// Reports a step of `statement` that ended with `code`, neither a row nor the end: "ERROR:
// unable to step statement for <statement> on sqlite3 db <file>: <reason>", and fails the
// reply. An interrupt is no failure: the program asks for it itself (the search budget), and it
// ends the rows. With `boundValues`, the statement is shown with its parameters' values in their
// places, as sqlite3_expanded_sql writes them.
void reportStepFailure(sqlite3_stmt* statement, int code, bool boundValues = false);

// Notes that `file`, which is there, could not be opened, attached or its schema read (the
// caller reports why), and fails the reply, unless the page lists such files in its reply.
void noteUnreadableFile(const std::string& file);

// Notes that the page read a file that another program changed in place meanwhile (so that it
// may have combined two versions of it) and fails the reply, whatever the page lists.
void noteChangedWhileRead();

// Whether noteUnreadableFile was called for `file`.
bool isUnreadableFile(const std::string& file);

// For a page that says in its reply which of its lists are missing (the search): from now on a
// file that cannot be read fails the reply no more. A failed step still does.
void listUnreadableFilesInReply();

// Whether the reply has failed through one of the above: what the page wrote is not to be shown.
bool databaseReadFailed();

// Forgets the failures noted, and whether the page lists unreadable files, for a page run again
// from the start.
void forgetReadFailures();
