// Writing one repository database under its temporary name.
#include "database_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "database.h"
#include "generations.h"
#include "schema.h"
#include "utf8.h"

namespace {

// Settings for a file that nobody reads before it is complete: no rollback journal (a failed
// file is thrown away whole), no syncing per transaction (the finished file is flushed once), a
// large page cache for building the indexes.
constexpr const char* WRITER_SETTINGS = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                        "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536;";

// Flushes the file `path` to disk; the system's reason when that fails.
std::string flushToDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const int rc = fsync(fd);
    const int error = errno;
    close(fd);
    return rc == 0 ? "" : std::strerror(error);
}

} // namespace

Insert::Insert(DatabaseFile& file, const char* sql) : file_(file) {
    if (file_.failed()) return;
    if (sqlite3_prepare_v3(file_.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK)
        file_.fail(sqlite3_errmsg(file_.db_));
}

Insert::~Insert() {
    sqlite3_finalize(stmt_);
}

Insert& Insert::text(const char* value) {
    if (!value) return null();
    if (stmt_) {
        if (const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(value))
            sqlite3_bind_text(stmt_, next_, converted->data(), static_cast<int>(converted->size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(stmt_, next_, value, -1, SQLITE_STATIC);
    }
    next_++;
    return *this;
}

Insert& Insert::integer(long long value) {
    if (stmt_) sqlite3_bind_int64(stmt_, next_, value);
    next_++;
    return *this;
}

Insert& Insert::blob(const std::string& value) {
    if (stmt_) sqlite3_bind_blob64(stmt_, next_, value.data(), value.size(), SQLITE_STATIC);
    next_++;
    return *this;
}

Insert& Insert::null() {
    if (stmt_) sqlite3_bind_null(stmt_, next_);
    next_++;
    return *this;
}

void Insert::run() {
    next_ = 1;
    if (!stmt_ || file_.failed()) return;
    if (sqlite3_step(stmt_) != SQLITE_DONE) file_.fail(sqlite3_errmsg(file_.db_));
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int newGeneration() {
    std::random_device entropy;
    return std::uniform_int_distribution<int>(1, 0x7fffffff)(entropy);
}

DatabaseFile::DatabaseFile(std::string temporaryPath, const std::string& kind, int generation)
    : path_(std::move(temporaryPath)), kind_(kind) {
    if (std::remove(path_.c_str()) != 0 && errno != ENOENT) {
        fail(std::strerror(errno));
        return;
    }
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
        return;
    }
    // The file goes into place by a rename and is never changed there: marked so, the pages open
    // it immutable. Its stamp tells it from the files of other runs.
    if (!execute(WRITER_SETTINGS) ||
        !execute("PRAGMA application_id=" + std::to_string(WRITTEN_WHOLE_APPLICATION_ID)) ||
        !execute(std::string("PRAGMA ") + GENERATION_FIELD.pragma + "=" +
                 std::to_string(generation)) ||
        !execute("BEGIN"))
        return;
    for (const std::string& table : schemaSection(kind).tables)
        if (!execute(table)) return;
}

DatabaseFile::~DatabaseFile() {
    sqlite3_close(db_);
    if (!finished_) std::remove(path_.c_str());
}

bool DatabaseFile::finish() {
    if (failed()) return false;
    for (const std::string& index : schemaSection(kind_).indexes)
        if (!execute(index)) return false;
    if (!execute("COMMIT")) return false;
    sqlite3_stmt* check = nullptr;
    std::string verdict;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK)
        while (sqlite3_step(check) == SQLITE_ROW)
            verdict += reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    if (verdict != "ok") {
        fail("quick_check reports " + (verdict.empty() ? sqlite3_errmsg(db_) : verdict));
        return false;
    }
    if (sqlite3_close(db_) != SQLITE_OK) {
        fail(sqlite3_errmsg(db_));
        return false;
    }
    db_ = nullptr;
    const std::string flushError = flushToDisk(path_);
    if (!flushError.empty()) {
        fail(flushError);
        return false;
    }
    finished_ = true;
    return true;
}

void DatabaseFile::fail(const std::string& what) {
    if (error_.empty()) error_ = path_ + ": " + what;
}

bool DatabaseFile::execute(const std::string& sql) {
    if (failed()) return false;
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        fail(message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        return false;
    }
    return true;
}
