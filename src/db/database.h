// Access to the repository databases: file names, read-only opening, attaching other
// repositories' files under their alias names, result columns by name, file path resolution,
// and a small owner of prepared statements.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include "in_place_changes.h"
#include "read_failures.h"
#include "statement_shelf.h"

struct configTag;

inline constexpr int DB_BUFFER_SIZE = 4096; // file names and statement texts are cut at 4095

// The application id (PRAGMA application_id) by which a writer marks a database file that is
// never changed in place: it is written whole under another name and renamed over the old one.
// Its low 16 bits carry the file's generation (generations.h), 0 for none; a file is marked when
// the other bits are those of this value. The pages open a file so marked as immutable: no locks,
// no checks for changes made by others. A tool that changes such a file in place must set the id
// to 0 first.
inline constexpr int WRITTEN_WHOLE_APPLICATION_ID = 0x6f760000; // "ov"

// Sets the library up for a single-threaded process; call once, before any connection opens.
void configureDatabaseLibrary();

// "<repository_dir><tag>-<arch>.db", "<repository_dir><tag>-sources.db" and
// "<repository_dir><tag>-<arch>-files.db", cut at 4095 characters.
std::string binaryDatabaseName(const configTag* ct, const char* arch);
std::string sourceDatabaseName(const configTag* ct);
std::string fileListDatabaseName(const configTag* ct, const char* arch);

// `text` as an SQL identifier: in double quotes, with every " inside doubled.
std::string sqlIdentifier(const std::string& text);

// The alias of a repository's binary package database of `arch` ("<tag>_<arch>") and of its
// source package database ("<tag>_sources"), quoted for statement texts as sqlIdentifier does:
// binaryAlias(devel, "x86_64") + ".packages" gives "devel_x86_64".packages.
std::string binaryAlias(const configTag* ct, const char* arch);
std::string sourceAlias(const configTag* ct);

// Index of the first result column named `name` (and, when `table` is not null, coming from
// that table); -1 when there is none.
int sqlite3_find_column_id(sqlite3_stmt* stmt, const char* table, const char* name);

// Opens the binary package database of `arch`, or with a null arch the source package
// database, read-only; null (and a message on standard error) when it does not open.
sqlite3* openRepositoryDatabase(configTag* ct, const char* arch);

// Opens `file` read-only without creating it; null when it does not open (no message), or when
// it stays of another generation than the files of its repository opened before in the request
// (reported as generations.h says).
sqlite3* openReadOnly(const std::string& file);
// The same, with the name readOnlyName gave `file` (read_only_name.h) just before.
sqlite3* openReadOnlyAs(const std::string& file, const std::string& name);
// For `db`, opened on `file` by an earlier request and kept, what opening it does in this
// request: its generation checked against the files of its repository reached before (false, as
// reported by generations.h, when it differs: the connection is then not to be used) and its
// watch for changes in place begun.
bool rejoinOpenedDatabase(sqlite3* db, const std::string& file);

// The attach statements bind the file name as a parameter and name the alias as an identifier,
// so no directory or tag text can change them; a failure is reported with the statement as it
// ran, its file name filled in: "ERROR: unable to exec statement for <statement>: <reason>".
//
// Attaches `file` to `db` under `alias` (an identifier as sqlIdentifier quotes it); false when
// it does not attach, after the message above unless `quiet`, and false (detached again) when
// it stays of another generation than the files of its repository reached before in the
// request (reported as generations.h says).
bool attachDatabase(sqlite3* db, const std::string& file, const std::string& alias,
                    bool quiet = false);
// The same, with the name readOnlyName gave `file` (read_only_name.h) just before.
bool attachDatabaseAs(sqlite3* db, const std::string& file, const std::string& name,
                      const std::string& alias, bool quiet = false);
// For `file`, attached to `db` under `alias` by an earlier request and kept, what attaching it
// does in this request: its generation checked (false, as reported by generations.h, and
// detached, when it differs) and its watch for changes in place begun.
bool rejoinAttachedDatabase(sqlite3* db, const std::string& file, const std::string& alias);
// Detaches the file attached to `db` under `alias`, its watch for changes ended first; a failure
// is reported.
void detachDatabase(sqlite3* db, const std::string& alias);
// Attaches to `db`, for every repository of `ct`'s chain (parents first, `ct` itself last), its
// binary package database of `arch` under binaryAlias, or with a null arch its source package
// database under sourceAlias. A failed attach is reported on standard error and skipped.
void attachCtDatabases(configTag* ct, sqlite3* db, const char* arch);
// Attaches `ct`'s binary package database of `arch` and, when `source` is 1, also its source
// package database (even when the first attach failed). Failures are reported and skipped.
void attachRepositoryDatabases(configTag* ct, sqlite3* db, const char* arch, int source);
// Detaches what attachRepositoryDatabases attached; failures are reported and skipped.
void detachRepositoryDatabases(configTag* ct, sqlite3* db, const char* arch, int source);

// Owns one prepared statement; lets it go on every path: when it goes, and when another is
// assigned to it (finalized, or kept by a connection that keeps statements, statement_shelf.h,
// which gives it back to the next Statement of the same text on it). An empty Statement (the
// text did not prepare, or no connection) steps no rows.
class Statement {
  public:
    Statement() = default;
    // `prepareFlags` as sqlite3_prepare_v3 takes them: SQLITE_PREPARE_PERSISTENT for a statement
    // run many times.
    Statement(sqlite3* db, const char* sql, unsigned int prepareFlags = 0) {
        if (db) stmt_ = takeShelvedStatement(db, sql);
        if (db && !stmt_ &&
            sqlite3_prepare_v3(db, sql, -1, prepareFlags, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    Statement(sqlite3* db, const std::string& sql) : Statement(db, sql.c_str()) {}
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        if (this != &other) {
            letGoOfStatement(stmt_);
            stmt_ = std::exchange(other.stmt_, nullptr);
        }
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { letGoOfStatement(stmt_); }

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    // Binds text parameter `index` (from 1); the text is copied.
    void bind(int index, const char* text) {
        if (stmt_) sqlite3_bind_text(stmt_, index, text, -1, SQLITE_TRANSIENT);
    }
    void bind(int index, const std::string& text) { bind(index, text.c_str()); }
    void bindInteger(int index, sqlite3_int64 value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    }
    void bindBlob(int index, const std::string& bytes) {
        if (stmt_) sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    void bindNull(int index) {
        if (stmt_) sqlite3_bind_null(stmt_, index);
    }
    // Bind by parameter name (":limit"); a statement without that parameter is left as it is.
    void bindNamed(const char* parameter, const std::string& text) {
        if (const int index = parameterIndex(parameter)) bind(index, text);
    }
    void bindNamedInteger(const char* parameter, sqlite3_int64 value) {
        if (const int index = parameterIndex(parameter)) bindInteger(index, value);
    }
    // Rewinds to before the first row, keeping the bindings.
    void reset() {
        if (stmt_) sqlite3_reset(stmt_);
    }
    // Sets every parameter back to NULL.
    void clearBindings() {
        if (stmt_) sqlite3_clear_bindings(stmt_);
    }

    // Advances to the next row; false at the end, on an error, or for an empty Statement. An
    // error fails the reply (reportStepFailure), so that it never reads as the end of the rows.
    bool step() { return stepResult() == SQLITE_ROW; }
    // The same step, giving the library's result: SQLITE_ROW, SQLITE_DONE (also for an empty
    // Statement) or the error, reported as step reports it.
    int stepResult() { return stepReporting(false); }
    // The same step as step, its failure reported with the values bound in the statement's text
    // (for a statement whose text held them before they were bound).
    bool stepShowingValues() { return stepReporting(true) == SQLITE_ROW; }

    // Column lookup by name (and origin table); -1 when absent.
    int column(const char* name, const char* table = nullptr) const {
        return stmt_ ? sqlite3_find_column_id(stmt_, table, name) : -1;
    }
    // Column values by index; an index of -1 reads as 0 or a null text. Integers are read whole
    // (64-bit): sizes above 4 GiB, times after 2038.
    sqlite3_int64 integer(int index) const {
        return index < 0 ? 0 : sqlite3_column_int64(stmt_, index);
    }
    const char* text(int index) const {
        return index < 0 ? nullptr
                         : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    }

  private:
    int stepReporting(bool boundValues) {
        if (!stmt_) return SQLITE_DONE;
        const int code = sqlite3_step(stmt_);
        if (code != SQLITE_ROW && code != SQLITE_DONE) reportStepFailure(stmt_, code, boundValues);
        return code;
    }
    int parameterIndex(const char* parameter) const {
        return stmt_ ? sqlite3_bind_parameter_index(stmt_, parameter) : 0;
    }

    sqlite3_stmt* stmt_ = nullptr;
};

// Owns a connection; closes it when it goes, and when another is assigned to it.
class Connection {
  public:
    Connection() = default;
    explicit Connection(sqlite3* db) : db_(db) {}
    Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            close();
            db_ = std::exchange(other.db_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    void close() {
        if (db_) {
            endInPlaceWatch(db_, nullptr);
            clearShelvedStatements(db_, true);
        }
        sqlite3_close(std::exchange(db_, nullptr));
    }
    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* get() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// The full path of file `id` of a file-list database in `buffer` (4096 bytes), cut at 4095
// characters; returns `buffer`. Null, with `buffer` empty, when a row of the chain of parents is
// missing, the files table does not prepare, the chain comes back to an id it has passed (a
// cycle in the data, found at its first repetition), or it does not reach a negative parent
// within 4096 levels.
char* resolveFilePath(sqlite3* db, long id, char* buffer);

// Resolves many file ids of one file-list database with one prepared statement, reading each
// node's row once: a walk ends at the first node whose path it knows. resolve() gives what
// resolveFilePath gives. Must go before the connection it reads is closed.
class FilePathResolver {
  public:
    explicit FilePathResolver(sqlite3* db);
    char* resolve(long id, char* buffer);

  private:
    // A node whose path was resolved: its path (cut to the buffer) and its depth.
    struct ResolvedNode {
        std::string path;
        std::size_t levels;
    };
    Statement row_;
    std::unordered_map<long, ResolvedNode> resolved_; // the directories of a list recur
};
