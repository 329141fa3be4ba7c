// The database files of one request, each opened once: at its first use, read-only, and kept
// open until the request ends. A file is reached on a connection of its own or attached to
// another file's connection under its alias; statements are prepared once per connection. This
// is the only way a page opens a database; the databases of a search also hold the budget of
// database work that all their statements count against. A process that answers many requests
// keeps the connections, their statements and the files attached to them from one request to
// the next, and takes each again only while its files are the ones of their names.
#pragma once

#include "database.h"
#include "file_look.h"
#include "search_budget.h"

#include <sys/stat.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What identifies the version of a file that a connection reads: a file renamed over it (another
// inode) or written again (another time or size) differs.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;

    bool operator==(const FileVersion& other) const {
        return device == other.device && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};

// The version of the file `look` found (lookAtFile, just taken), when the process keeps its
// connections between requests (keepDatabasesBetweenRequests); nullopt when it does not, or the
// file did not open.
std::optional<FileVersion> versionToKeep(const FileLook& look);

// One open database file: its connection, the statements prepared on it and the files kept
// attached to it.
class OpenDatabase {
  public:
    // `name` is what readOnlyName gave `file` for the connection, `version` the file's just
    // before it opened (versionToKeep of the same look).
    OpenDatabase(Connection connection, std::string file, std::string name,
                 std::optional<FileVersion> version);
    OpenDatabase(const OpenDatabase&) = delete;
    OpenDatabase& operator=(const OpenDatabase&) = delete;

    sqlite3* get() const { return connection_.get(); }

    // `sql` prepared at its first call and kept until the connection closes; each call gives it
    // back rewound, with its bindings cleared. An empty Statement when the text does not prepare.
    Statement& statement(const std::string& sql);

    // The schema under which this connection's statements reach `file`: "main" for the
    // connection's own file, else `alias` (an identifier as sqlIdentifier quotes it), attached
    // at the first call of the request and kept. Empty when it does not attach: reported at the
    // first call, as attachDatabase reports unless `quiet`, and not tried again in the request.
    // A file an earlier request attached and left attached is taken again when it is still the
    // file of that name, with what attaching does in a request redone (its generation checked,
    // its watch for changes begun); else it is attached afresh.
    std::string attach(const std::string& file, const std::string& alias, bool quiet = false);

    // Whether `file` is the connection's own or attach has been called for it in this request.
    bool knows(const std::string& file) const;

    // Whether `count` more files can be attached beside those of this request, within the
    // library's limit on the files attached to one connection. When they cannot, the files that
    // earlier requests left attached are detached, so that the page's own attaching and
    // detaching beyond the limit meets the connection as a fresh one would be.
    bool hasRoomFor(int count);

    // Whether the connection still reads `file` as it is now: its version (versionToKeep) and
    // its name (readOnlyName) the ones it opened with.
    bool reads(const std::optional<FileVersion>& version, const std::string& name) const;

    // Ends the request's use of the connection: every statement rewound, no budget counting its
    // work, the watches for changes ended, the files attached left attached for a later
    // request's attach. Whether the connection may serve a later request: every file the
    // request asked to attach did attach or was not there, and every file's version is known.
    bool endRequest();

  private:
    struct Attached {
        std::string file;
        std::string alias;
        std::string name;
        std::optional<FileVersion> version;
    };

    // Detaches the files attached_[from, to), left attached by earlier requests.
    void detachEarlier(std::size_t from, std::size_t to);

    Connection connection_;
    std::string file_;
    std::string name_;
    std::optional<FileVersion> version_;
    std::map<std::string, Statement> statements_;
    // In the order attached: the first `joined_` by this request (in its order), those after
    // them left by an earlier request.
    std::vector<Attached> attached_;
    std::size_t joined_ = 0;
    std::set<std::string> unattached_; // asked for in this request and did not attach
    bool failedToAttach_ = false;      // one of them was there
};

class RequestDatabases {
  public:
    // The databases of a search: every connection counts against one budget of `budgetSteps`
    // steps of the library's virtual machine.
    struct SearchWork {
        long long budgetSteps;
    };

    RequestDatabases() = default;
    explicit RequestDatabases(SearchWork work) { budget_.emplace(work.budgetSteps); }
    RequestDatabases(const RequestDatabases&) = delete;
    RequestDatabases& operator=(const RequestDatabases&) = delete;
    // Closes the connections, or when the process keeps them and the request met no failure
    // (no file that could not be read, no failed statement, no files of two runs of the writer,
    // no change in place, the budget not spent), keeps them for later requests.
    ~RequestDatabases();

    // The database `file` on a connection of its own, opened read-only at the first call (or
    // taken from those kept, when it is still the file of that name, with what opening does in a
    // request redone: its generation checked, its watch for changes begun); null
    // when it does not open. The first failing call reports it as "ERROR: unable to open sqlite3
    // db <file><note>" (no message for a null `note`); later calls are silent. With a budget, the
    // connection counts against it and is set up for the search's statements: they compare names
    // with LIKE against bound patterns, which the library would otherwise compile a second time
    // once the patterns are bound, to weigh them in its plan. The plans do not need that: the
    // name ranges are bound themselves.
    OpenDatabase* open(const std::string& file, const char* failureNote = "");

    // Whether `file` was opened on a connection of its own by an earlier call of open (and
    // did open).
    bool isOpen(const std::string& file) const {
        const auto found = files_.find(file);
        return found != files_.end() && found->second;
    }

    // The budget of the databases of a search; null for other databases.
    SearchBudget* budget() { return budget_ ? &*budget_ : nullptr; }

  private:
    std::optional<SearchBudget> budget_;                         // outlives the connections
    std::map<std::string, std::unique_ptr<OpenDatabase>> files_; // null: did not open
};

// From now on the connections of each request are kept for the next ones (a FastCGI process):
// by file name and by whether a search's budget counts their work.
void keepDatabasesBetweenRequests();

// Closes the connections kept.
void closeKeptDatabases();
