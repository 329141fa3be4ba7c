// The data versions of the files a page reads that another program may change in place.
#include "in_place_changes.h"
#include "database.h"

#include <string>
#include <vector>

namespace {

// One watched file: its connection, its schema and its data version when the watch began.
struct Watch {
    sqlite3* db;
    std::string schema;
    sqlite3_int64 version;
};

std::vector<Watch> watches;
bool changed = false;

// PRAGMA data_version of `schema`: it differs between two calls on one connection when another
// connection committed a change to the file in between. -1 when it cannot be read.
sqlite3_int64 dataVersion(sqlite3* db, const std::string& schema) {
    // Stepped here, not by step(): a version that cannot be read is no failure of the reply.
    Statement pragma(db, "PRAGMA " + sqlIdentifier(schema) + ".data_version");
    return pragma && sqlite3_step(pragma.get()) == SQLITE_ROW ? pragma.integer(0) : -1;
}

} // namespace

void watchInPlaceChanges(sqlite3* db, const char* schema) {
    if (sqlite3_uri_boolean(sqlite3_db_filename(db, schema), "immutable", 0)) return;
    watches.push_back({db, schema, dataVersion(db, schema)});
}

void endInPlaceWatch(sqlite3* db, const char* schema) {
    for (auto watch = watches.begin(); watch != watches.end();) {
        if (watch->db != db || (schema && watch->schema != schema)) {
            ++watch;
            continue;
        }
        if (dataVersion(db, watch->schema) != watch->version) changed = true;
        watch = watches.erase(watch);
    }
}

bool metInPlaceChanges() {
    return changed;
}

void forgetInPlaceChanges() {
    watches.clear();
    changed = false;
}
