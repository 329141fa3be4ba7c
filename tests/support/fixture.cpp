// Builds fixture distributions from the product schema and SQL data files.
#include "fixture.h"
#include "layout_version.h"

#include "file_contents.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "schema.h"

namespace fs = std::filesystem;

namespace {

const fs::path sourceDir = OVELYN_SOURCE_DIR;

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first because the subtraction below would wrap around for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The schema section of the database `file`, chosen by its name.
const SchemaSection& sectionOfDatabase(const std::string& file) {
    const char* kind = endsWith(file, "-sources.db") ? "sources"
                       : endsWith(file, "-files.db") ? "files"
                                                     : "binary";
    const SchemaSection* section = schemaSection(kind);
    if (!section)
        throw std::runtime_error(std::string("fixture: the schema has no section ") + kind);
    return *section;
}

// Runs `sql` on the database `file`; `origin` names where the text came from in the message.
void execute(const fs::path& file, const std::string& sql, const std::string& origin, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open still leaves a handle that holds the message and must be closed; it is
        // null just when SQLite could not allocate one.
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("fixture: cannot open " + file.string() + ": " + reason);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before the free and the close below, which end the life of the message texts.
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
    // Starts from an empty database, so no rows or tables of an earlier one remain; removing a
    // missing file is no error.
    fs::remove(path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (!withSchema) {
        execute(path, sql, origin, flags);
        return;
    }
    const SchemaSection& section = sectionOfDatabase(file);
    // The order matters: tables first so that the data can be inserted, then the statements that
    // work from the rows just stored. Each step passes its own origin text, so a failure names the
    // step.
    execute(path, section.tables, "the schema's tables", flags);
    execute(path, sql, origin, flags);
    execute(path, section.fromRows, "the schema's indexes", flags);
    execute(path,
            std::string("PRAGMA ") + LAYOUT_FIELD.pragma + "=" +
                std::to_string(SCHEMA_LAYOUT_VERSION),
            "the layout version", flags);
}

} // namespace

void writeDatabase(const TempDir& dir, const std::string& file, const std::string& sql) {
    createDatabase(dir, file, sql, "the test", true);
}

void writeBareDatabase(const TempDir& dir, const std::string& file, const std::string& sql) {
    createDatabase(dir, file, sql, "the test", false);
}

void runSql(const TempDir& dir, const std::string& file, const std::string& sql) {
    // Without SQLITE_OPEN_CREATE a missing database is an error instead of a new empty file. The
    // added semicolon ends SQL that comes without one, and sqlite3_exec stops at the first error,
    // so the refills run just after SQL that succeeded.
    execute(dir.path() / file, sql + ";\n" + searchIndexRefills(file), "the test",
            SQLITE_OPEN_READWRITE);
}

const std::string& searchIndexRefills(const std::string& file) {
    return sectionOfDatabase(file).refills;
}

void writeConfiguration(const TempDir& dir, const std::string& text) {
    const std::string placeholder = "@DIR@";
    const std::string directory = dir.path().string();
    std::string configuration = text;
    // The search goes on behind the inserted text, so a directory name that itself holds the
    // placeholder is not replaced again. With the directory /tmp/x, "REPOSITORY_DIR=@DIR@/"
    // matches at 15 and the next search starts at 21.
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
        // The path relative to the fixture folder decides the case: "devel-i586.sql" at the top
        // becomes devel-i586.db, while a .sql file or a tarnwick.conf in a subfolder is copied
        // under its relative path.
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
