// The statements kept by the connections that keep statements, by connection and text.
#include "statement_shelf.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace {

constexpr std::size_t SHELF_SIZE = 64;

using Shelf = std::unordered_map<std::string, sqlite3_stmt*>; // by text

// Never destroyed: a process that ends from a fault finalizes nothing on its way out.
std::unordered_map<sqlite3*, Shelf>& shelves() {
    static auto* byConnection = new std::unordered_map<sqlite3*, Shelf>;
    return *byConnection;
}

Shelf* shelfOf(sqlite3* db) {
    if (shelves().empty()) return nullptr; // a CGI run keeps none
    const auto found = shelves().find(db);
    return found == shelves().end() ? nullptr : &found->second;
}

void finalizeAll(Shelf& shelf) {
    for (const auto& [sql, statement] : shelf)
        sqlite3_finalize(statement);
    shelf.clear();
}

} // namespace

void shelveStatementsOf(sqlite3* db) {
    shelves().try_emplace(db);
}

sqlite3_stmt* takeShelvedStatement(sqlite3* db, const char* sql) {
    Shelf* shelf = shelfOf(db);
    if (!shelf) return nullptr;
    const auto found = shelf->find(sql);
    if (found == shelf->end()) return nullptr;
    sqlite3_stmt* statement = found->second;
    shelf->erase(found);
    return statement;
}

void letGoOfStatement(sqlite3_stmt* statement) {
    if (!statement) return;
    if (Shelf* shelf = shelfOf(sqlite3_db_handle(statement))) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (shelf->size() >= SHELF_SIZE) finalizeAll(*shelf);
        if (shelf->try_emplace(sqlite3_sql(statement), statement).second) return;
    }
    sqlite3_finalize(statement);
}

void clearShelvedStatements(sqlite3* db, bool stop) {
    const auto found = shelves().find(db);
    if (found == shelves().end()) return;
    finalizeAll(found->second);
    if (stop) shelves().erase(found);
}
