// Finding the spec files no repository of a directory names any more, and removing them.
#include "stale_specs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "database.h"
#include "headerlist.h"
#include "log.h"
#include "spec_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SPEC_SUFFIX = ".spec";

fs::path directoryOf(const configTag* ct) {
    std::error_code ignored;
    return fs::weakly_canonical(ct->repository_dir, ignored);
}

// Adds the values of the one column `sql` selects from the database `file` to `names`. True
// also for a file that is not there; false when it is there and does not read.
bool addNames(const std::string& file, const char* sql, std::set<std::string>& names) {
    if (::access(file.c_str(), F_OK) != 0) return true;
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    read = read && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    int step = SQLITE_DONE;
    while (read && (step = sqlite3_step(stmt)) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(stmt, 0))
            names.insert(reinterpret_cast<const char*>(name));
    read = read && step == SQLITE_DONE;
    if (!read)
        logmsg(LOGMSG_WARNING, "cannot read the package names of %s: %s", file.c_str(),
               sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return read;
}

// The package names of the databases of every other repository writing into `ct`'s directory;
// false when one of them does not read.
bool namesOfNeighbours(const configTag* ct, std::set<std::string>& names) {
    const fs::path dir = directoryOf(ct);
    for (const configTag* other = firstconfigtag; other; other = other->next) {
        if (other == ct || directoryOf(other) != dir) continue;
        if (!addNames(sourceDatabaseName(other), "SELECT name FROM sources", names)) return false;
        for (int a = 0; a < ARCHS_PER_REPOSITORY && other->arch[a] && *other->arch[a]; a++)
            if (!addNames(binaryDatabaseName(other, other->arch[a]), "SELECT name FROM packages",
                          names))
                return false;
    }
    return true;
}

} // namespace

std::set<std::string> specNamesOf(const configTag* ct) {
    std::set<std::string> names;
    for (const headerSourceList* source = ct->headersourcelist; source; source = source->next)
        for (std::string& name : specFileNames(ct, source))
            names.insert(std::move(name));
    return names;
}

void removeStaleSpecFiles(const configTag* ct, const std::set<std::string>& kept) {
    std::set<std::string> named = kept;
    if (!namesOfNeighbours(ct, named)) return;
    std::error_code error;
    fs::directory_iterator entries(fs::path(ct->repository_dir) / "specs", error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string file = entries->path().filename().string();
        if (file.size() <= std::strlen(SPEC_SUFFIX) || !file.ends_with(SPEC_SUFFIX) ||
            !entries->is_regular_file())
            continue;
        if (named.count(file.substr(0, file.size() - std::strlen(SPEC_SUFFIX)))) continue;
        std::error_code removed;
        if (!fs::remove(entries->path(), removed))
            logmsg(LOGMSG_WARNING, "%s: cannot remove %s: %s", ct->tag, entries->path().c_str(),
                   removed.message().c_str());
    }
}
