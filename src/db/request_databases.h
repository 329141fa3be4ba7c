// The database files of one request, each opened once: at its first use, read-only, and kept
// open until the request ends. A file is reached on a connection of its own or attached to
// another file's connection under its alias; statements are prepared once per connection. This
// is the only way a page opens a database; the databases of a search also hold the budget of
// database work that all their statements count against.
#pragma once

#include "database.h"
#include "search_budget.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

// One open database file: its connection, the statements prepared on it and the files kept
// attached to it.
class OpenDatabase {
  public:
    OpenDatabase(Connection connection, std::string file);
    OpenDatabase(const OpenDatabase&) = delete;
    OpenDatabase& operator=(const OpenDatabase&) = delete;

    sqlite3* get() const { return connection_.get(); }

    // `sql` prepared at its first call and kept until the request ends; each call gives it back
    // rewound, with its bindings cleared. An empty Statement when the text does not prepare.
    Statement& statement(const std::string& sql);

    // The schema under which this connection's statements reach `file`: "main" for the
    // connection's own file, else `alias` (an identifier as sqlIdentifier quotes it), attached
    // at the first call and kept. Empty when it does not attach: reported at the first call, as
    // attachDatabase reports unless `quiet`, and not tried again.
    const std::string& attach(const std::string& file, const std::string& alias,
                              bool quiet = false);

    // Whether `file` is the connection's own or attach has been called for it.
    bool knows(const std::string& file) const { return file == file_ || schemas_.contains(file); }

    // Whether `count` more files can be attached beside those kept, within the library's limit
    // on the files attached to one connection.
    bool hasRoomFor(int count) const;

  private:
    Connection connection_;
    std::string file_;
    std::map<std::string, Statement> statements_;
    std::map<std::string, std::string> schemas_; // by file; "" for one that did not attach
    int attached_ = 0;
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

    // The database `file` on a connection of its own, opened read-only at the first call; null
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
