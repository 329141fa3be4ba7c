// The floor of a page that reads several database files: opens the first file named on the
// command line read-only and immutable and attaches the others to it, has the library read each
// schema (as the CGI does on opening and attaching), and writes the reply of the hello-world
// CGI. No statement of a page runs. The library is set up by the CGI's own set-up.
#include <sqlite3.h>

#include <cstdio>

#include "database.h"

namespace {

int fail(sqlite3* db, const char* file) {
    std::fprintf(stderr, "schema_floor: cannot read %s: %s\n", file, db ? sqlite3_errmsg(db) : "");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    configureDatabaseLibrary();
    sqlite3* db = nullptr;
    for (int i = 1; i < argc; i++) {
        char sql[4400];
        if (i == 1) {
            std::snprintf(sql, sizeof sql, "file:%s?immutable=1", argv[i]);
            if (sqlite3_open_v2(sql, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
                SQLITE_OK)
                return fail(db, argv[i]);
            std::snprintf(sql, sizeof sql, "SELECT 1 FROM sqlite_schema LIMIT 1");
        } else {
            std::snprintf(
                sql, sizeof sql,
                "ATTACH 'file:%s?immutable=1' AS f%d; SELECT 1 FROM f%d.sqlite_schema LIMIT 1",
                argv[i], i, i);
        }
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return fail(db, argv[i]);
    }
    std::fputs("Content-Type: text/html;charset=utf-8\n\nhello\n", stdout);
    return 0;
}
