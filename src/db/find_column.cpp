// Finding a result column of a prepared statement by its name and origin table.
#include "database.h"

#include <cstring>

int sqlite3_find_column_id(sqlite3_stmt* stmt, const char* table, const char* name) {
    if (!stmt || !name) return -1;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        const char* columnName = sqlite3_column_name(stmt, i);
        if (!columnName) break;
        if (std::strcmp(columnName, name) != 0) continue;
        if (!table) return i;
        const char* origin = sqlite3_column_table_name(stmt, i);
        if (origin && std::strcmp(origin, table) == 0) return i;
    }
    return -1;
}
