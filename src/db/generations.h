// The generation stamps of a repository's database files. Every run of ovelyn-index stamps each
// file it writes for a repository with one value of its own, so that a request can tell the files
// of two runs apart: a request between two of a run's renames, every request after a run killed
// between them, or one on a copy that rsync renames file by file would otherwise pair one run's
// binary packages with another run's source package rows (packages.id_source changes from run
// to run).
#pragma once

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>

// Where the stamp lives: a 32-bit field of the file's header, written with its PRAGMA. The
// header's user version is a field the schema leaves unused and one that other tools leave
// alone when they copy a file; it reads without a statement. A file of another writer holds 0
// there, which stands for no stamp. Should the user version be wanted for something else, the
// stamp moves by changing this one record.
struct HeaderField {
    const char* pragma;
    int offset; // in the header
};
inline constexpr HeaderField GENERATION_FIELD = {"user_version", 60};

// The generation of the database `schema` of `db` ("main", or an attached file by its alias as
// the library names it, without quotes), read from its header through the connection's own
// handle of the file, so that it is that of the file the connection reads. No statement runs,
// so no read transaction is left that would keep the file from being detached again. 0 for an
// unstamped file, or one whose header cannot be read.
int generationOf(sqlite3* db, const char* schema);

// Reaches `file` with `open`, which opens or attaches it and gives its generation as generationOf
// reads it (nullopt when it does not open), making sure that it agrees with the first stamped
// file of the same repository reached in this request. One that differs is dropped with `drop`:
// "ERROR: database files of two runs of the writer: ..." names both files and their generations
// on standard error, the file counts as one that cannot be read (noteUnreadableFile), the
// request has met mixed generations, and the result is false, as for a file that does not open.
// Unstamped files, and files that belong to no configured repository, are not compared.
bool reachInOneGeneration(const std::string& file, const std::function<std::optional<int>()>& open,
                          const std::function<void()>& drop);

// Whether a file of another generation than its repository's first one was met since the last
// forgetGenerations: a run of the writer was renaming its files while the page read them (or was
// killed between two renames), and the page may be run again once the renames are over.
bool metMixedGenerations();

// Forgets the generations met, for a page run again from the start.
void forgetGenerations();
