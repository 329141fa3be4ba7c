// Splitting the compiled-in schema into its sections and statements.
#include "schema.h"

#include <sqlite3.h>

#include <map>
#include <sstream>

namespace {

// Whether a statement builds an index from the rows: CREATE INDEX, or the INSERT that fills a
// full-text table.
bool isIndexStatement(const std::string& statement) {
    std::istringstream lines(statement);
    std::string line;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 2, "--") == 0) continue;
        return line.compare(start, 12, "CREATE INDEX") == 0 ||
               line.compare(start, 6, "INSERT") == 0;
    }
    return false;
}

// Every section of the schema: its lines from the "-- @database KIND" line to the next one,
// cut into statements where a line completes one.
std::map<std::string, SchemaSection> readSections() {
    const std::string marker = "-- @database ";
    std::map<std::string, SchemaSection> sections;
    std::istringstream lines(SCHEMA_TEXT);
    std::string line, statement;
    SchemaSection* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind(marker, 0) == 0) {
            current = &sections[line.substr(marker.size())];
            statement.clear();
            continue;
        }
        if (!current) continue;
        statement += line + "\n";
        if (!sqlite3_complete(statement.c_str())) continue;
        (isIndexStatement(statement) ? current->indexes : current->tables).push_back(statement);
        statement.clear();
    }
    return sections;
}

} // namespace

const SchemaSection& schemaSection(const std::string& kind) {
    static const std::map<std::string, SchemaSection> sections = readSections();
    static const SchemaSection none;
    const auto found = sections.find(kind);
    return found == sections.end() ? none : found->second;
}
