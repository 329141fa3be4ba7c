// The statements of the one schema (src/db/schema.sql) for one kind of database, split into what
// creates the tables and what creates the indexes, so that a writer can fill the tables first and
// index them once at the end.
#pragma once

#include <string>
#include <vector>

// The whole schema text, with its "-- @database KIND" sections.
extern const char* const SCHEMA_TEXT;

struct SchemaSection {
    std::vector<std::string> tables;  // CREATE TABLE statements, in schema order
    std::vector<std::string> indexes; // CREATE INDEX statements and the INSERTs that fill the
                                      // full-text tables, in schema order
};

// The section of `kind` ("binary", "sources" or "files"); empty for an unknown kind.
const SchemaSection& schemaSection(const std::string& kind);
