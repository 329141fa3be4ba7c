// The generation stamps of a repository's database files. Every run of ovelyn-index stamps each
// file it writes for a repository with one value of its own, so that a request can tell the files
// of two runs apart: a request between two of a run's renames, every request after a run killed
// between them, or one on a copy that rsync renames file by file would otherwise pair one run's
// binary packages with another run's source package rows (packages.id_source changes from run
// to run).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "database.h"
#include "header_fields.h"

// Where the stamp lives: the low GENERATION_BITS of the header's application id, whose other
// bits carry the mark of a file written whole (WRITTEN_WHOLE_APPLICATION_ID, database.h). Both
// say the same of a file: it is one run's output, never changed since; a tool that changes it in
// place sets the application id to 0 and so takes both away. A file without the mark holds no
// stamp. (The header's user version holds the layout of the schema, layout_version.h.)
inline constexpr HeaderField GENERATION_FIELD = {"application_id", 68};
inline constexpr std::uint32_t GENERATION_BITS = 0xffff;

// Whether an application id marks a file written whole, whatever its generation.
constexpr bool isWrittenWhole(std::uint32_t applicationId) {
    return (applicationId & ~GENERATION_BITS) ==
           static_cast<std::uint32_t>(WRITTEN_WHOLE_APPLICATION_ID);
}

// The application id of a file written whole and stamped with `generation` (1 to
// GENERATION_BITS).
constexpr int stampedApplicationId(int generation) {
    return WRITTEN_WHOLE_APPLICATION_ID | (generation & static_cast<int>(GENERATION_BITS));
}

// The generation of the database `schema` of `db` ("main", or an attached file by its alias as
// the library names it, without quotes), read from its header through the connection's own
// handle of the file (headerFieldOf), so that it is that of the file the connection reads. 0 for
// an unstamped file, or one whose header cannot be read.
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
