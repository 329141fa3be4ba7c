// The name under which a database file is opened or attached read-only without anything being
// created beside it.
#pragma once

#include <sqlite3.h>

#include "file_look.h"

#include <string>

// The flags of every connection the program opens: read-only, and names may be "file:" URIs.
inline constexpr int READ_ONLY_FLAGS = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;

// The file system layer named in the URIs of immutable files (see haveImmutableVfs).
inline constexpr const char* IMMUTABLE_VFS_NAME = "ovelyn-immutable";

// Whether the layer IMMUTABLE_VFS_NAME is there, registered at the first call: the library's
// default one, except that it takes an absolute file name as given instead of resolving each of
// its directories (which only locks and journals need).
bool haveImmutableVfs();

// `file` itself, or a "file:" URI naming it: with immutable=1 for a database in WAL mode that has
// no write-ahead log beside it (opened as usual, the library would create the log and its
// shared-memory file there) and for one its writer marked as never changed in place
// (WRITTEN_WHOLE_APPLICATION_ID, with no rollback journal beside it: nobody writes it now),
// opened through IMMUTABLE_VFS_NAME;
// without it for a file name that would itself read as a URI.
// Empty, after an "ERROR: unable to read sqlite3 db" message, for a database whose log has no
// shared-memory file beside it: reading that log would mean creating one.
std::string readOnlyName(const std::string& file);
// The same, from `look` (lookAtFile(file), just taken) instead of a look of its own.
std::string readOnlyName(const std::string& file, const FileLook& look);
