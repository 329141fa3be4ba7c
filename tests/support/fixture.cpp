// Builds fixture distributions from the product schema and SQL data files.
#include "fixture.h"

#include "file_contents.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = OVELYN_SOURCE_DIR;

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The sections of schema.sql by kind; a section runs from its "-- @database KIND" line to the
// next one.
std::map<std::string, std::string> readSchema() {
    const std::string marker = "-- @database ";
    std::map<std::string, std::string> sections;
    std::istringstream lines(readFile(sourceDir / "src/db/schema.sql"));
    std::string line;
    std::string* current = nullptr;
    while (std::getline(lines, line)) {
        if (line.rfind(marker, 0) == 0)
            current = &sections[line.substr(marker.size())];
        else if (current)
            *current += line + "\n";
    }
    return sections;
}

// A schema section cut in two: what creates the tables, and what builds the indexes and fills
// the search index from the rows (CREATE INDEX and INSERT statements), run after the data.
struct SectionParts {
    std::string tables;
    std::string fromRows;
    std::string refills; // the INSERTs alone: they rebuild the full-text tables after a change
};

SectionParts sectionParts(const std::string& kind) {
    SectionParts parts;
    std::istringstream lines(schemaSection(kind));
    std::string line, statement;
    while (std::getline(lines, line)) {
        statement += line + "\n";
        if (!sqlite3_complete(statement.c_str())) continue;
        const auto start = statement.find_first_not_of(" \t\n");
        const bool index = statement.compare(start, 12, "CREATE INDEX") == 0;
        const bool refill = statement.compare(start, 6, "INSERT") == 0;
        (index || refill ? parts.fromRows : parts.tables) += statement;
        if (refill) parts.refills += statement;
        statement.clear();
    }
    return parts;
}

std::string kindOfDatabase(const std::string& file) {
    if (endsWith(file, "-sources.db")) return "sources";
    if (endsWith(file, "-files.db")) return "files";
    return "binary";
}

// Runs `sql` on the database `file`; `origin` names where the text came from in the message.
void execute(const fs::path& file, const std::string& sql, const std::string& origin, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("fixture: cannot open " + file.string() + ": " + reason);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string reason = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture: SQL of " + origin + " fails on " + file.string() + ": " +
                                 reason);
}

void createDatabase(const TempDir& dir, const std::string& file, const std::string& sql,
                    const std::string& origin, bool withSchema) {
    const fs::path path = dir.path() / file;
    fs::remove(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (!withSchema) {
        execute(path, sql, origin, flags);
        return;
    }
    const std::string kind = kindOfDatabase(file);
    const SectionParts parts = sectionParts(kind);
    execute(path, parts.tables, "schema section " + kind, flags);
    execute(path, sql, origin, flags);
    execute(path, parts.fromRows, "schema section " + kind, flags);
}

} // namespace

const std::string& schemaSection(const std::string& kind) {
    static const std::map<std::string, std::string> sections = readSchema();
    const auto found = sections.find(kind);
    if (found == sections.end())
        throw std::runtime_error("fixture: schema.sql has no section " + kind);
    return found->second;
}

void writeDatabase(const TempDir& dir, const std::string& file, const std::string& sql) {
    createDatabase(dir, file, sql, "the test", true);
}

void writeBareDatabase(const TempDir& dir, const std::string& file, const std::string& sql) {
    createDatabase(dir, file, sql, "the test", false);
}

void runSql(const TempDir& dir, const std::string& file, const std::string& sql) {
    execute(dir.path() / file, sql + ";\n" + searchIndexRefills(file), "the test",
            SQLITE_OPEN_READWRITE);
}

const std::string& searchIndexRefills(const std::string& file) {
    static const std::map<std::string, std::string> refills = [] {
        std::map<std::string, std::string> byKind;
        for (const char* kind : {"binary", "sources", "files"})
            byKind[kind] = sectionParts(kind).refills;
        return byKind;
    }();
    return refills.at(kindOfDatabase(file));
}

void writeConfiguration(const TempDir& dir, const std::string& text) {
    const std::string placeholder = "@DIR@";
    const std::string directory = dir.path().string();
    std::string configuration = text;
    for (auto at = configuration.find(placeholder); at != std::string::npos;
         at = configuration.find(placeholder, at + directory.size()))
        configuration.replace(at, placeholder.size(), directory);
    dir.write("tarnwick.conf", configuration);
}

void buildFixture(const std::string& name, const TempDir& dir) {
    const fs::path folder = sourceDir / "tests/fixtures" / name;
    if (!fs::is_directory(folder))
        throw std::runtime_error("fixture: no folder " + folder.string());
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), folder);
        const std::string file = relative.string();
        if (file == "tarnwick.conf") {
            writeConfiguration(dir, readFile(entry.path()));
        } else if (relative.parent_path().empty() && relative.extension() == ".sql") {
            createDatabase(dir, relative.stem().string() + ".db", readFile(entry.path()),
                           entry.path().string(), true);
        } else {
            dir.write(file, readFile(entry.path()));
        }
    }
}
