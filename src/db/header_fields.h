// The 32-bit fields of a database file's header that a writer sets with a PRAGMA and that this
// program reads through the connection's own handle of the file: no statement runs, so no read
// transaction is left that would keep the file from being detached again.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

struct HeaderField {
    const char* pragma;
    int offset; // in the header
};

// The value of `field` in the header of the database `schema` of `db` ("main", or an attached
// file by its alias as the library names it, without quotes), that of the file the connection
// reads; 0 when the header cannot be read.
std::uint32_t headerFieldOf(sqlite3* db, const char* schema, HeaderField field);

// The value of `field` in the header of the database file `file` as it is on disk, read without
// opening it as a database; none for a file that is missing or no database.
std::optional<std::uint32_t> headerFieldOfFile(const std::string& file, HeaderField field);
