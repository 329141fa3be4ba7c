// Telling a search index written for another layout of the schema.
#include "layout_version.h"

#include <set>
#include <string>

#include "log.h"

namespace {
std::set<std::string> reported; // the files said to be of another layout
} // namespace

int layoutVersionOf(sqlite3* db, const char* schema) {
    return static_cast<int>(headerFieldOf(db, schema, LAYOUT_FIELD));
}

bool readableSearchLayout(sqlite3* db) {
    const int version = layoutVersionOf(db, "main");
    if (version == SCHEMA_LAYOUT_VERSION) return true;
    const char* file = sqlite3_db_filename(db, "main");
    if (reported.insert(file ? file : "").second)
        logmsg(LOGMSG_WARNING,
               "search index of %s is of layout %d, this program reads layout %d; searching "
               "without it",
               file ? file : "", version, SCHEMA_LAYOUT_VERSION);
    return false;
}

void forgetReportedLayouts() {
    reported.clear();
}
