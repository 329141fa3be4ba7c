// The one reader of the schema (schema.sql, compiled in): the statements of each kind of
// database, split into what creates the tables and what is built from the rows, so that whoever
// creates a database (ovelyn-index, the test fixtures, the benchmark generator) fills the tables
// first and builds the indexes and the search index once at the end.
#pragma once

#include <map>
#include <string>

// The whole schema text, with its "-- @database KIND" sections.
extern const char* const SCHEMA_TEXT;

// The statements of one section, in schema order within each part. A statement is cut where a
// line completes it (sqlite3_complete), with the comment lines before it; it is built from the
// rows when its first line that is no comment begins with "CREATE INDEX" or "INSERT".
struct SchemaSection {
    std::string tables;   // every other statement: the tables, the full-text tables among them
    std::string fromRows; // the CREATE INDEX statements and the INSERTs that fill the search index
    std::string refills;  // those INSERTs alone: they fill the search index afresh after a change
};

// The sections of `text` by kind: each runs from its "-- @database KIND" line to the next one;
// what comes before the first is no section. Text left at a section's end that is not only
// comments is kept as an unfinished statement of its own, so that running it fails.
std::map<std::string, SchemaSection> splitSchema(const std::string& text);

// The section of `kind` ("binary", "sources" or "files") of the compiled-in schema; null for a
// kind it has no section of.
const SchemaSection* schemaSection(const std::string& kind);
