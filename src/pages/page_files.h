// The database files a page reads beside its own, each reached once from the page's connection:
// on the connection of its own that the request opened for it before, else attached to the
// page's connection while the library's limit allows, beyond it on a connection of its own; each
// statement is prepared once.
#pragma once

#include <map>
#include <string>

#include "database.h"
#include "request_databases.h"

class PageFiles {
  public:
    // Whether a file that cannot be reached is reported on standard error (once) or passed
    // over in silence, for the sections where a missing file only leaves a gap.
    enum class Failures { Reported, Silent };

    // With no page connection (`home` null) nothing is reachable and every statement is empty.
    PageFiles(RequestDatabases& databases, OpenDatabase* home,
              Failures failures = Failures::Reported)
        : databases_(databases), home_(home), failures_(failures) {}

    // The databases of the request, for the files a section reads on their own connections.
    RequestDatabases& databases() { return databases_; }

    // Makes `file` reachable under `alias` now.
    void reach(const std::string& file, const std::string& alias) { reachOf(file, alias); }

    // The statement `sqlOn` writes for the schema that names `file`, prepared at its first use;
    // an empty statement when the file is not reachable.
    template <class SqlOn>
    Statement& statement(const std::string& file, const std::string& alias, SqlOn sqlOn) {
        const Reach& reach = reachOf(file, alias);
        if (!reach.db) return none_;
        return reach.db->statement(sqlOn(reach.schema));
    }

  private:
    struct Reach {
        OpenDatabase* db = nullptr;
        std::string schema;
    };

    const Reach& reachOf(const std::string& file, const std::string& alias);

    RequestDatabases& databases_;
    OpenDatabase* home_;
    Failures failures_;
    std::map<std::string, Reach> reaches_; // by file
    Statement none_;
};
