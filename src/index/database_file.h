// One repository database being written: created afresh under a temporary name beside the file
// it will replace, filled inside one transaction through prepared inserts, indexed at the end,
// checked, and flushed to disk. Putting it into place is the caller's (see replacement.h).
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "database.h"
#include "schema.h"

class DatabaseFile;

// One prepared INSERT of a DatabaseFile (or, on a copy changed directly, a DELETE). Values are
// bound left to right (texts are copied); run() inserts the row and starts the next, with no value
// bound. A failure is recorded in the file, and later rows are then skipped. It must go before the
// file's finish().
class Insert {
  public:
    Insert(DatabaseFile& file, const char* sql);

    // Null binds SQL NULL. A text that is not valid UTF-8 (a file name from a directory
    // listing) is bound read as Latin-1, so that every text column holds UTF-8.
    Insert& text(const char* value);
    Insert& integer(long long value);
    // Binds the bytes of `value` (copied).
    Insert& blob(const std::string& value);
    Insert& null();
    void run();

  private:
    DatabaseFile& file_;
    Statement statement_;
    int next_ = 1; // the parameter the next value binds
};

// A new generation for the files of one run on one repository: a random value from 1 to
// GENERATION_BITS (65535) that none of `current` (the repository's database files as they are
// before the run) is stamped with, so that every file of the run is told apart from every file
// it replaces, and from those a killed run may have left beside them.
int newGeneration(const std::vector<std::string>& current);

// How an update changes the copy of a database it writes.
enum class CopyChange {
    BY_COMPARISON, // the writers' rows go into temporary tables, compared at finish()
    DIRECTLY,      // the statements given change the copy's own tables
};

class DatabaseFile {
  public:
    // Creates `temporaryPath` (removing a file of that name first) with the tables of the schema
    // section `kind`, stamped with `generation` (see generations.h), and opens the transaction
    // the rows go into.
    DatabaseFile(std::string temporaryPath, const std::string& kind, int generation);
    // For an update: copies `previousPath` (which whyNotChangeableInPlace accepts) to
    // `temporaryPath`, stamps it with `generation`, and opens the transaction in which, by
    // comparison, the rows go into temporary tables of the same names and finish() changes the
    // copy by the differences (update_in_place.h); or in which the statements change the copy.
    DatabaseFile(std::string temporaryPath, const std::string& kind, int generation,
                 const std::string& previousPath, CopyChange change = CopyChange::BY_COMPARISON);
    // Closes the connection; removes the temporary file unless finish() succeeded.
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    // Creates the indexes (a copy: applies the differences), commits, runs PRAGMA quick_check,
    // closes the file and flushes it to disk. False (with error()) when any step, or any insert
    // before, failed.
    bool finish();

    bool failed() const { return !error_.empty(); }
    // Whether finish() of a copy failed only because so many rows changed that the file is
    // better written afresh.
    bool tooManyChanges() const { return tooManyChanges_; }
    // What went wrong first: the file name and the database library's message.
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    friend class Insert;
    void fail(const std::string& what);
    bool execute(const std::string& sql);
    // Opens path_ with the writer's settings, stamped with `generation`, and begins the
    // transaction.
    bool open(int generation);

    std::string path_;
    const SchemaSection* schema_;
    sqlite3* db_ = nullptr;
    std::string error_;
    bool finished_ = false;
    bool copy_ = false;     // a copy of the previous file
    bool compared_ = false; // changed by the differences from the temporary tables
    bool tooManyChanges_ = false;
};
