// Opening repository database files read-only.
#include "database.h"

#include <cstdio>

sqlite3* openReadOnly(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) return db;
    sqlite3_close(db);
    return nullptr;
}

sqlite3* openRepositoryDatabase(configTag* ct, const char* arch) {
    const std::string file = arch ? binaryDatabaseName(ct, arch) : sourceDatabaseName(ct);
    sqlite3* db = openReadOnly(file);
    if (!db) std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s\n", file.c_str());
    return db;
}
