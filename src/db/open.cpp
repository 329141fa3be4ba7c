// Opening repository database files read-only.
#include "database.h"
#include "generations.h"
#include "in_place_changes.h"
#include "read_only_name.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// A file that is there but does not open (or gives no schema) fails the reply; one that is not
// there is left to the page, as a repository without that database.
sqlite3* openOnce(const std::string& file, const std::string& name) {
    if (name.empty()) {
        noteUnreadableFile(file);
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, READ_ONLY_FLAGS, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        if (::access(file.c_str(), F_OK) == 0) noteUnreadableFile(file);
        return nullptr;
    }
    // Another program may write a file not opened immutable (and the files attached to it) in
    // place: a statement waits a moment for its lock before it fails.
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // The schema is read here, so that a database a writer holds locked (or a file that is no
    // database) is reported as it opens, not as statements that fail to prepare later.
    if (sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "ERROR: unable to read sqlite3 db %s: %s\n", file.c_str(),
                     sqlite3_errmsg(db));
        sqlite3_close(db);
        noteUnreadableFile(file);
        return nullptr;
    }
    return db;
}

// Makes the connection `reach` gives on `file` one of this request's: its generation agrees
// with the files of its repository reached before (else `drop` lets it go) and its changes in
// place are watched. Null when it does not open or is dropped.
sqlite3* joinRequest(const std::string& file, const std::function<sqlite3*()>& reach,
                     const std::function<void(sqlite3*)>& drop) {
    sqlite3* db = nullptr;
    const bool reached = reachInOneGeneration(
        file,
        [&]() -> std::optional<int> {
            db = reach();
            if (!db) return std::nullopt;
            return generationOf(db, "main");
        },
        [&] { drop(std::exchange(db, nullptr)); });
    if (!reached) return nullptr;
    watchInPlaceChanges(db, "main");
    return db;
}

} // namespace

sqlite3* openReadOnly(const std::string& file) {
    return openReadOnlyAs(file, readOnlyName(file));
}

sqlite3* openReadOnlyAs(const std::string& file, const std::string& name) {
    return joinRequest(
        file, [&] { return openOnce(file, name); }, sqlite3_close);
}

bool rejoinOpenedDatabase(sqlite3* db, const std::string& file) {
    return joinRequest(
               file, [db] { return db; }, [](sqlite3*) {}) != nullptr;
}

sqlite3* openRepositoryDatabase(configTag* ct, const char* arch) {
    const std::string file = arch ? binaryDatabaseName(ct, arch) : sourceDatabaseName(ct);
    sqlite3* db = openReadOnly(file);
    if (!db) std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s\n", file.c_str());
    return db;
}
