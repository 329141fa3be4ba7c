// Writing one repository database under its temporary name.
#include "database_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "generations.h"
#include "header_fields.h"
#include "layout_version.h"
#include "update_in_place.h"
#include "utf8.h"

namespace {

// The generation `file` is stamped with; none for a file that is missing, no database, or not
// marked as written whole.
std::optional<int> stampOnDisk(const std::string& file) {
    const std::optional<std::uint32_t> applicationId = headerFieldOfFile(file, GENERATION_FIELD);
    if (!applicationId || !isWrittenWhole(*applicationId)) return std::nullopt;
    return static_cast<int>(*applicationId & GENERATION_BITS);
}

// Settings for a file that nobody reads before it is complete: no rollback journal (a failed
// file is thrown away whole), no syncing per transaction (the finished file is flushed once), and
// a page cache of 8 MiB, which also bounds the memory of each sort that builds an index (beyond
// it, sorted runs go to temporary files): several files are written at once, and a larger cache
// made them no faster.
constexpr const char* WRITER_SETTINGS = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                                        "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-8192;";

// The temporary tables of a copy hold every row of the file once more: as large a page cache.
constexpr const char* TEMPORARY_TABLE_SETTINGS = "PRAGMA temp.cache_size=-65536;";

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

Insert::Insert(DatabaseFile& file, const char* sql)
    : file_(file), statement_(file.failed() ? nullptr : file.db_, sql, SQLITE_PREPARE_PERSISTENT) {
    if (!file_.failed() && !statement_) file_.fail(sqlite3_errmsg(file_.db_));
}

Insert& Insert::text(const char* value) {
    if (!value) return null();
    if (const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(value))
        statement_.bind(next_++, *converted);
    else
        statement_.bind(next_++, value);
    return *this;
}

Insert& Insert::integer(long long value) {
    statement_.bindInteger(next_++, value);
    return *this;
}

Insert& Insert::blob(const std::string& value) {
    statement_.bindBlob(next_++, value);
    return *this;
}

Insert& Insert::null() {
    statement_.bindNull(next_++);
    return *this;
}

void Insert::run() {
    next_ = 1;
    if (!statement_ || file_.failed()) return;
    // A failure belongs to the file being written, not to a reply: stepped here, not by step().
    if (sqlite3_step(statement_.get()) != SQLITE_DONE) file_.fail(sqlite3_errmsg(file_.db_));
    statement_.reset();
    statement_.clearBindings();
}

int newGeneration(const std::vector<std::string>& current) {
    std::set<int> taken;
    for (const std::string& file : current)
        if (const std::optional<int> stamp = stampOnDisk(file)) taken.insert(*stamp);
    std::random_device entropy;
    std::uniform_int_distribution<int> draw(1, static_cast<int>(GENERATION_BITS));
    int generation = draw(entropy);
    while (taken.contains(generation))
        generation = draw(entropy);
    return generation;
}

DatabaseFile::DatabaseFile(std::string temporaryPath, const std::string& kind, int generation)
    : path_(std::move(temporaryPath)), schema_(schemaSection(kind)) {
    if (!schema_) {
        fail("the schema has no section " + kind);
        return;
    }
    if (std::remove(path_.c_str()) != 0 && errno != ENOENT) {
        fail(std::strerror(errno));
        return;
    }
    if (open(generation)) execute(schema_->tables);
}

DatabaseFile::DatabaseFile(std::string temporaryPath, const std::string& kind, int generation,
                           const std::string& previousPath, CopyChange change)
    : path_(std::move(temporaryPath)), schema_(schemaSection(kind)), copy_(true),
      compared_(change == CopyChange::BY_COMPARISON) {
    if (!schema_) {
        fail("the schema has no section " + kind);
        return;
    }
    std::error_code error;
    std::filesystem::copy_file(previousPath, path_,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        fail("cannot copy " + previousPath + ": " + error.message());
        return;
    }
    std::string why;
    if (open(generation) && compared_ && execute(TEMPORARY_TABLE_SETTINGS) &&
        !createRowTables(db_, why))
        fail(why);
}

bool DatabaseFile::open(int generation) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    // The file goes into place by a rename and is never changed there: marked so, the pages open
    // it immutable. Its stamp tells it from the files of other runs, its layout version says
    // which schema its search index was written for.
    return execute(WRITER_SETTINGS) &&
           execute(std::string("PRAGMA ") + GENERATION_FIELD.pragma + "=" +
                   std::to_string(stampedApplicationId(generation))) &&
           execute(std::string("PRAGMA ") + LAYOUT_FIELD.pragma + "=" +
                   std::to_string(SCHEMA_LAYOUT_VERSION)) &&
           execute("BEGIN");
}

DatabaseFile::~DatabaseFile() {
    sqlite3_close(db_);
    if (!finished_) std::remove(path_.c_str());
}

bool DatabaseFile::finish() {
    if (failed()) return false;
    if (compared_) {
        std::string why;
        const InPlaceChange change = applyRowDifferences(db_, why);
        tooManyChanges_ = change == InPlaceChange::TOO_MANY;
        if (change != InPlaceChange::DONE) {
            fail(tooManyChanges_ ? "too many rows changed to change them in place" : why);
            return false;
        }
    }
    if ((!copy_ && !execute(schema_->fromRows)) || !execute("COMMIT")) return false;
    std::string verdict;
    {
        Statement check(db_, "PRAGMA quick_check");
        while (check && sqlite3_step(check.get()) == SQLITE_ROW)
            verdict += check.text(0);
    }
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
