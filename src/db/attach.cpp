// Attaching other repositories' database files to a connection under their alias names, and
// detaching them again. Failures are reported on standard error; the alias is then absent.
#include "database.h"
#include "tarnwick.h"
#include "text_buffer.h"

#include <cstdio>

namespace {

// Executes one attach or detach statement (cut to the buffer size) on `db`.
void execute(sqlite3* db, const std::string& statement) {
    const std::string sql = cutToBuffer(statement);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "ERROR: unable to exec statement for %s: %s\n", sql.c_str(),
                     error ? error : sqlite3_errmsg(db));
    }
    sqlite3_free(error);
}

void attachBinary(const configTag* ct, sqlite3* db, const char* arch) {
    execute(db, "ATTACH DATABASE " + sqlQuoted(binaryDatabaseName(ct, arch)) + " as " +
                    binaryAlias(ct, arch));
}

void attachSource(const configTag* ct, sqlite3* db) {
    execute(db, "ATTACH DATABASE " + sqlQuoted(sourceDatabaseName(ct)) + " as " + sourceAlias(ct));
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
