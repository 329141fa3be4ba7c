// The request's open database files, and those a process keeps between its requests.
#include "request_databases.h"
#include "generations.h"
#include "read_only_name.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

bool keeping = false;

// The connections kept between requests, by file and by whether a budget counts their work.
// Never destroyed: a process that ends from a fault does not close them on its way out.
using KeptKey = std::pair<std::string, bool>;
std::map<KeptKey, std::unique_ptr<OpenDatabase>>& kept() {
    static auto* databases = new std::map<KeptKey, std::unique_ptr<OpenDatabase>>;
    return *databases;
}

std::unique_ptr<OpenDatabase> takeKept(const KeptKey& key) {
    auto node = kept().extract(key);
    return node ? std::move(node.mapped()) : nullptr;
}

// The connection of `file` for a request: the one kept, while it reads the file of that name as
// it is now, else a new one; null when it does not open, or is of another generation than the
// files of its repository reached before (as generations.h reports).
std::unique_ptr<OpenDatabase> connect(const std::string& file, bool budgeted) {
    const FileLook look = lookAtFile(file);
    const std::optional<FileVersion> version = versionToKeep(look);
    const std::string name = readOnlyName(file, look);
    if (auto db = takeKept({file, budgeted}); db && db->reads(version, name))
        return rejoinOpenedDatabase(db->get(), file) ? std::move(db) : nullptr;
    // A file that is not there opens no connection, and is no failure of the reply: the library
    // is not asked.
    if (look.openError == ENOENT) return nullptr;
    Connection connection(openReadOnlyAs(file, name));
    if (!connection) return nullptr;
    if (budgeted) sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    if (keeping) shelveStatementsOf(connection.get());
    return std::make_unique<OpenDatabase>(std::move(connection), file, name, version);
}

} // namespace

std::optional<FileVersion> versionToKeep(const FileLook& look) {
    if (!keeping || !look.statted) return std::nullopt;
    const struct stat& st = look.status;
    return FileVersion{st.st_dev, st.st_ino, st.st_mtim, st.st_size};
}

RequestDatabases::~RequestDatabases() {
    for (auto& [file, db] : files_)
        if (db && !db->endRequest()) db.reset();
    const bool failed = databaseReadFailed() || metMixedGenerations() || metInPlaceChanges() ||
                        (budget_ && budget_->spent());
    if (keeping && !failed)
        for (auto& [file, db] : files_)
            if (db) kept().try_emplace({file, budget_.has_value()}, std::move(db));
    files_.clear(); // before the budget goes
}

OpenDatabase* RequestDatabases::open(const std::string& file, const char* failureNote) {
    auto found = files_.find(file);
    if (found != files_.end()) return found->second.get();
    std::unique_ptr<OpenDatabase> db = connect(file, budget_.has_value());
    if (!db && failureNote)
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s%s\n", file.c_str(), failureNote);
    if (db && budget_) budget_->watch(db->get());
    auto& slot = files_[file];
    slot = std::move(db);
    return slot.get();
}

void keepDatabasesBetweenRequests() {
    keeping = true;
}

void closeKeptDatabases() {
    kept().clear();
}
