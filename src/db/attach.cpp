// Attaching other repositories' database files to a connection under their alias names, and
// detaching them again. Failures are reported on standard error; the alias is then absent.
#include "database.h"
#include "generations.h"
#include "in_place_changes.h"
#include "read_only_name.h"
#include "tarnwick.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

// Runs one attach or detach statement on `db`, with `file` bound to its parameter ?1 when given;
// a failure is reported with the statement as it ran, unless `quiet`.
bool run(sqlite3* db, const std::string& sql, const std::string* file, bool quiet) {
    Statement statement(db, sql);
    if (statement && file) statement.bind(1, *file);
    if (statement && sqlite3_step(statement.get()) == SQLITE_DONE) return true;
    if (quiet) return false;
    char* expanded = statement ? sqlite3_expanded_sql(statement.get()) : nullptr;
    std::fprintf(stderr, "ERROR: unable to exec statement for %s: %s\n",
                 expanded ? expanded : sql.c_str(), sqlite3_errmsg(db));
    sqlite3_free(expanded);
    return false;
}

// run, after which the statements the connection keeps are let go: their names were resolved
// among the files attached before.
bool execute(sqlite3* db, const std::string& sql, const std::string* file = nullptr,
             bool quiet = false) {
    const bool done = run(db, sql, file, quiet);
    clearShelvedStatements(db);
    return done;
}

// The schema name the library gives a file attached under `alias`: the identifier without its
// quotes.
std::string schemaNamed(const std::string& alias) {
    if (!alias.starts_with('"')) return alias;
    std::string name;
    for (std::size_t i = 1; i + 1 < alias.size(); i++) {
        name += alias[i];
        if (alias[i] == '"') i++;
    }
    return name;
}

void attachBinary(const configTag* ct, sqlite3* db, const char* arch) {
    attachDatabase(db, binaryDatabaseName(ct, arch), binaryAlias(ct, arch));
}

void attachSource(const configTag* ct, sqlite3* db) {
    attachDatabase(db, sourceDatabaseName(ct), sourceAlias(ct));
}

// Makes `file` a file of this request under `alias` on `db`, once `reach` has attached it there
// (false when it did not): its generation agrees with the files of its repository reached
// before (else it is detached) and its changes in place are watched.
bool joinRequest(sqlite3* db, const std::string& file, const std::string& alias,
                 const std::function<bool()>& reach) {
    const std::string schema = schemaNamed(alias);
    const bool attached = reachInOneGeneration(
        file,
        [&]() -> std::optional<int> {
            if (!reach()) return std::nullopt;
            return generationOf(db, schema.c_str());
        },
        [&] { execute(db, "DETACH DATABASE " + alias); });
    if (attached) watchInPlaceChanges(db, schema.c_str());
    return attached;
}

} // namespace

void detachDatabase(sqlite3* db, const std::string& alias) {
    endInPlaceWatch(db, schemaNamed(alias).c_str());
    execute(db, "DETACH DATABASE " + alias);
}

bool attachDatabase(sqlite3* db, const std::string& file, const std::string& alias, bool quiet) {
    return attachDatabaseAs(db, file, readOnlyName(file), alias, quiet);
}

// The file is attached by the name that creates nothing beside it; a file that cannot be read so
// has been reported (whatever `quiet` says) and is left out. A file that is there but does not
// attach for what it holds or for a lock (not for an alias in use or the limit on attached
// files, which are plain errors) fails the reply.
bool attachDatabaseAs(sqlite3* db, const std::string& file, const std::string& name,
                      const std::string& alias, bool quiet) {
    return joinRequest(db, file, alias, [&] {
        if (!name.empty() && execute(db, "ATTACH DATABASE ?1 as " + alias, &name, quiet))
            return true;
        if (name.empty() ||
            (sqlite3_errcode(db) != SQLITE_ERROR && ::access(file.c_str(), F_OK) == 0))
            noteUnreadableFile(file);
        return false;
    });
}

bool rejoinAttachedDatabase(sqlite3* db, const std::string& file, const std::string& alias) {
    return joinRequest(db, file, alias, [] { return true; });
}

void attachCtDatabases(configTag* ct, sqlite3* db, const char* arch) {
    for (const configTag* r : ct->repository) {
        if (!r) break;
        if (arch)
            attachBinary(r, db, arch);
        else
            attachSource(r, db);
    }
}

void attachRepositoryDatabases(configTag* ct, sqlite3* db, const char* arch, int source) {
    attachBinary(ct, db, arch);
    if (source == 1) attachSource(ct, db);
}

void detachRepositoryDatabases(configTag* ct, sqlite3* db, const char* arch, int source) {
    detachDatabase(db, binaryAlias(ct, arch));
    if (source == 1) detachDatabase(db, sourceAlias(ct));
}
