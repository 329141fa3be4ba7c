// The request's open database files and what is prepared and attached on them.
#include "request_databases.h"

#include <cstdio>

namespace {

const std::string MAIN_SCHEMA = "main";

} // namespace

OpenDatabase::OpenDatabase(Connection connection, std::string file)
    : connection_(std::move(connection)), file_(std::move(file)) {}

Statement& OpenDatabase::statement(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end())
        return statements_.emplace(sql, Statement(get(), sql)).first->second;
    Statement& statement = found->second;
    if (statement) {
        sqlite3_reset(statement.get());
        sqlite3_clear_bindings(statement.get());
    }
    return statement;
}

const std::string& OpenDatabase::attach(const std::string& file, const std::string& alias,
                                        bool quiet) {
    if (file == file_) return MAIN_SCHEMA;
    auto found = schemas_.find(file);
    if (found != schemas_.end()) return found->second;
    const bool attached = attachDatabase(get(), file, alias, quiet);
    if (attached) ++attached_;
    return schemas_.emplace(file, attached ? alias : "").first->second;
}

bool OpenDatabase::hasRoomFor(int count) const {
    return attached_ + count <= sqlite3_limit(get(), SQLITE_LIMIT_ATTACHED, -1);
}

OpenDatabase* RequestDatabases::open(const std::string& file, const char* failureNote) {
    auto found = files_.find(file);
    if (found != files_.end()) return found->second.get();
    Connection connection(openReadOnly(file));
    if (!connection && failureNote)
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s%s\n", file.c_str(), failureNote);
    if (connection && budget_) {
        budget_->watch(connection.get());
        sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    }
    auto& slot = files_[file];
    if (connection) slot = std::make_unique<OpenDatabase>(std::move(connection), file);
    return slot.get();
}
