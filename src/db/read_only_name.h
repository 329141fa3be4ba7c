// The name under which a database file is opened or attached read-only without anything being
// created beside it.
#pragma once

#include <sqlite3.h>

#include <string>

// The flags of every connection the program opens: read-only, and names may be "file:" URIs.
inline constexpr int READ_ONLY_FLAGS = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;

// `file` itself, or a "file:" URI naming it: with immutable=1 for a database in WAL mode that has
// no write-ahead log beside it (opened as usual, the library would create the log and its
// shared-memory file there) and for one its writer marked as never changed in place
// (WRITTEN_WHOLE_APPLICATION_ID, with no rollback journal beside it: nobody writes it now);
// without it for a file name that would itself read as a URI.
// Empty, after an "ERROR: unable to read sqlite3 db" message, for a database whose log has no
// shared-memory file beside it: reading that log would mean creating one.
std::string readOnlyName(const std::string& file);
