// Attaching other repositories' database files to a connection under their alias names, and
// detaching them again. Failures are reported on standard error; the alias is then absent.
#include "database.h"
#include "tarnwick.h"

#include <cstdio>

namespace {

// Runs one attach or detach statement on `db`, with `file` bound to its parameter ?1 when given;
// a failure is reported with the statement as it ran.
void execute(sqlite3* db, const std::string& sql, const std::string* file = nullptr) {
    Statement statement(db, sql);
    if (statement && file) statement.bind(1, *file);
    if (statement && sqlite3_step(statement.get()) == SQLITE_DONE) return;
    char* expanded = statement ? sqlite3_expanded_sql(statement.get()) : nullptr;
    std::fprintf(stderr, "ERROR: unable to exec statement for %s: %s\n",
                 expanded ? expanded : sql.c_str(), sqlite3_errmsg(db));
    sqlite3_free(expanded);
}

void attachBinary(const configTag* ct, sqlite3* db, const char* arch) {
    const std::string file = binaryDatabaseName(ct, arch);
    execute(db, "ATTACH DATABASE ?1 as " + binaryAlias(ct, arch), &file);
}

void attachSource(const configTag* ct, sqlite3* db) {
    const std::string file = sourceDatabaseName(ct);
    execute(db, "ATTACH DATABASE ?1 as " + sourceAlias(ct), &file);
}

} // namespace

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
    execute(db, "DETACH DATABASE " + binaryAlias(ct, arch));
    if (source == 1) execute(db, "DETACH DATABASE " + sourceAlias(ct));
}
