// Splitting the compiled-in schema into its sections and statements.
#include "schema.h"

#include <sqlite3.h>

#include <sstream>

namespace {

// The first line of `statement` that is neither blank nor a comment; empty when there is none.
std::string firstCodeLine(const std::string& statement) {
    std::istringstream lines(statement);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        // Returning the line from its first non-blank character lets the prefix tests in add also
        // match an indented statement.
        if (start != std::string::npos && line.compare(start, 2, "--") != 0)
            return line.substr(start);
    }
    return {};
}

void add(SchemaSection& section, const std::string& statement) {
    const std::string code = firstCodeLine(statement);
    if (code.starts_with("INSERT")) {
        // Appending here and for CREATE INDEX to the same string keeps indexes and INSERTs in
        // schema order.
        section.fromRows += statement;
        section.refills += statement;
    } else if (code.starts_with("CREATE INDEX")) {
        section.fromRows += statement;
    } else {
        section.tables += statement;
    }
}

} // namespace

std::map<std::string, SchemaSection> splitSchema(const std::string& text) {
    const std::string marker = "-- @database ";
    std::map<std::string, SchemaSection> sections;
    SchemaSection* current = nullptr;
    std::string statement;
    const auto endStatement = [&] {
        // With no section yet, the text is dropped; so are comments with no statement after them.
        if (current && !firstCodeLine(statement).empty()) add(*current, statement);
        statement.clear();
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(marker)) {
            endStatement();
            // A map's elements stay put as others are added, so the pointer holds; a kind named
            // twice continues its first section.
            current = &sections[line.substr(marker.size())];
            continue;
        }
        // getline removed the newline; without it a "--" comment would swallow the next line.
        statement += line + "\n";
        // Semicolons inside strings, comments or a trigger's body do not complete a statement.
        if (sqlite3_complete(statement.c_str())) endStatement();
    }
    endStatement();
    return sections;
}

const SchemaSection* schemaSection(const std::string& kind) {
    // Split once, at the first call; the pointers returned stay valid until static destruction.
    static const std::map<std::string, SchemaSection> sections = splitSchema(SCHEMA_TEXT);
    const auto found = sections.find(kind);
    return found == sections.end() ? nullptr : &found->second;
}
