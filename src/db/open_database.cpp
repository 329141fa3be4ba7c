// One open database file: its statements, and the files attached to it in this request and left
// attached by earlier ones.
#include "read_only_name.h"
#include "request_databases.h"

#include <algorithm>
#include <cerrno>

namespace {

const std::string MAIN_SCHEMA = "main";

} // namespace

OpenDatabase::OpenDatabase(Connection connection, std::string file, std::string name,
                           std::optional<FileVersion> version)
    : connection_(std::move(connection)), file_(std::move(file)), name_(std::move(name)),
      version_(version) {}

// A statement that failed to prepare is kept too, so the same text is not prepared again until
// endRequest drops it.
Statement& OpenDatabase::statement(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end())
        return statements_.emplace(sql, Statement(get(), sql)).first->second;
    Statement& statement = found->second;
    if (statement) {
        // A reset leaves the bound values in place, so they are cleared separately; otherwise a
        // parameter left unbound would keep its last value.
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
    }
    return statement;
}

// The first joined_ entries of attached_ belong to this request, in attach order; those behind
// them are left from earlier requests. The result is the schema name to use, which is the first
// alias when the file was already attached under another, or empty on failure.
std::string OpenDatabase::attach(const std::string& file, const std::string& alias, bool quiet) {
    if (file == file_) return MAIN_SCHEMA;
    if (unattached_.contains(file)) return "";
    for (std::size_t i = 0; i < joined_; ++i)
        if (attached_[i].file == file) return attached_[i].alias;
    const FileLook look = lookAtFile(file);
    const std::optional<FileVersion> version = versionToKeep(look);
    const std::string name = readOnlyName(file, look);
    const auto earlier =
        std::find_if(attached_.begin() + joined_, attached_.end(),
                     [&](const Attached& a) { return a.file == file && a.alias == alias; });
    if (earlier != attached_.end()) {
        // The request's files come first, in the order it attached them: a plain table name
        // finds the same file as on a fresh connection.
        detachEarlier(joined_, earlier - attached_.begin());
        const Attached& kept = attached_[joined_];
        if (kept.version && kept.version == version && kept.name == name) {
            if (rejoinAttachedDatabase(get(), file, alias)) {
                ++joined_;
                return alias;
            }
            attached_.erase(attached_.begin() + joined_); // detached by the generation check
            unattached_.insert(file);
            failedToAttach_ = true;
            return "";
        }
    }
    // Nothing left over can be reused, so all of it goes, which also frees its aliases and its
    // share of the attach limit.
    detachEarlier(joined_, attached_.size());
    if (!attachDatabaseAs(get(), file, name, alias, quiet)) {
        unattached_.insert(file);
        // A file that is not there leaves the connection as it was; a later request tries it
        // again.
        if (look.openError != ENOENT) failedToAttach_ = true;
        return "";
    }
    attached_.push_back({file, alias, name, version});
    ++joined_;
    return alias;
}

// True where attach would answer without attaching anything, failed files included; files left
// from earlier requests do not count.
bool OpenDatabase::knows(const std::string& file) const {
    if (file == file_ || unattached_.contains(file)) return true;
    return std::any_of(attached_.begin(), attached_.begin() + joined_,
                       [&](const Attached& a) { return a.file == file; });
}

// Passing -1 only queries the limit. With a limit of 10, 8 files joined and a count of 3, the
// answer is false and the leftovers are detached.
bool OpenDatabase::hasRoomFor(int count) {
    if (static_cast<int>(joined_) + count <= sqlite3_limit(get(), SQLITE_LIMIT_ATTACHED, -1))
        return true;
    detachEarlier(joined_, attached_.size());
    return false;
}

bool OpenDatabase::reads(const std::optional<FileVersion>& version, const std::string& name) const {
    return version && version == version_ && name == name_;
}

// Returns whether the connection may serve a later request. Statements are reset first, so that
// none holds a read transaction open, and the watch ends here because the caller asks
// metInPlaceChanges afterwards.
bool OpenDatabase::endRequest() {
    sqlite3* db = get();
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        sqlite3_reset(s);
    std::erase_if(statements_, [](const auto& entry) { return !entry.second; });
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    endInPlaceWatch(db, nullptr);
    // A file without a version could not be recognised as unchanged later, so a single one, even a
    // leftover, rules out keeping the connection.
    const bool whole = !failedToAttach_ && version_ &&
                       std::all_of(attached_.begin(), attached_.end(),
                                   [](const Attached& a) { return a.version.has_value(); });
    // From here every attached file counts as left from an earlier request.
    joined_ = 0;
    unattached_.clear();
    failedToAttach_ = false;
    return whole;
}

// Takes the half-open range from `from` to `to`; entries behind it move forward, so indexes into
// them change.
void OpenDatabase::detachEarlier(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        detachDatabase(get(), attached_[i].alias);
    attached_.erase(attached_.begin() + from, attached_.begin() + to);
}
