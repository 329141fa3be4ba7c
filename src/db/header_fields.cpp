// Reading a field of a database file's header without a statement.
#include "header_fields.h"

std::uint32_t headerFieldOf(sqlite3* db, const char* schema, HeaderField field) {
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK ||
        !handle || !handle->pMethods)
        return 0;
    unsigned char bytes[4] = {};
    if (handle->pMethods->xRead(handle, bytes, sizeof bytes, field.offset) != SQLITE_OK) return 0;
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}
