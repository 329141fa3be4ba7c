// The failures to read a database file that is there, as the reply learns of them.
#include "read_failures.h"

#include <cstdio>
#include <set>

#include "reply.h"

namespace {

constexpr const char* UNAVAILABLE_REASON =
    "A package database cannot be read just now; please try again in a moment.";

bool failed = false;
bool unreadableListed = false;
std::set<std::string> unreadableFiles;

void fail() {
    failed = true;
    reply::fail(reply::Failure::Unavailable, UNAVAILABLE_REASON);
}

} // namespace

// The low byte of an extended result code is its primary code, so every kind of interrupt is
// recognised: 266 (0x10a), for example, reduces to 10, an input or output error.
void reportStepFailure(sqlite3_stmt* statement, int code, bool boundValues) {
    if ((code & 0xff) == SQLITE_INTERRUPT) return;
    sqlite3* db = sqlite3_db_handle(statement);
    const char* file = sqlite3_db_filename(db, "main");
    // The expansion is null when not asked for or when memory runs out; the message then shows the
    // SQL text with its placeholders, and freeing null does nothing.
    char* expanded = boundValues ? sqlite3_expanded_sql(statement) : nullptr;
    std::fprintf(stderr, "ERROR: unable to step statement for %s on sqlite3 db %s: %s\n",
                 expanded ? expanded : sqlite3_sql(statement), file ? file : "",
                 sqlite3_errmsg(db));
    sqlite3_free(expanded);
    fail();
}

void noteUnreadableFile(const std::string& file) {
    // Recorded even when the reply lists such files, so that isUnreadableFile can still name them.
    unreadableFiles.insert(file);
    if (!unreadableListed) fail();
}

void noteChangedWhileRead() {
    std::fprintf(stderr, "ERROR: a database file changed in place while it was read\n");
    fail();
}

bool isUnreadableFile(const std::string& file) {
    return unreadableFiles.contains(file);
}

void listUnreadableFilesInReply() {
    // Affects later files only: a failure already noted stays until forgetReadFailures.
    unreadableListed = true;
}

bool databaseReadFailed() {
    return failed;
}

void forgetReadFailures() {
    failed = false;
    unreadableListed = false;
    unreadableFiles.clear();
}
