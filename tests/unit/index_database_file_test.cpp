// One database file written by ovelyn-index through its prepared inserts, on real SQLite files:
// what the rows hold once the file is finished, and what a failed insert does to the file.
#include "database_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generations.h"

namespace {

// The rows of `sql` on the finished file `path`, one line per row, "|" between the columns and
// "NULL" for a null value.
std::string rowsOf(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Connection connection(db);
    Statement statement(db, sql);
    EXPECT_TRUE(statement) << sqlite3_errmsg(db);
    std::string rows;
    while (statement.step()) {
        for (int column = 0; column < sqlite3_column_count(statement.get()); column++) {
            const char* text = statement.text(column);
            rows += (column ? "|" : "") + std::string(text ? text : "NULL");
        }
        rows += "\n";
    }
    return rows;
}

} // namespace

// Each row gets the values bound for it alone: a text bound from a string gone before run(), a
// null, a text that is not UTF-8 (held converted), and no value left over from the row before.
TEST(DatabaseFile, EveryRowHoldsTheValuesBoundForIt) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "new-sources.db";
    {
        DatabaseFile file(path.string(), "sources", 7);
        {
            Insert insert(file, "INSERT INTO sources (id, name, summary, epoch) VALUES (?,?,?,?)");
            {
                const std::string name = "nano";
                insert.integer(1).text(name.c_str());
            }
            insert.text("\xE9t\xE9").integer(2).run();
            insert.integer(2).text("vim").null().run();
            insert.integer(3).text("ed").run();
        } // the inserts go before the file is finished
        ASSERT_TRUE(file.finish()) << file.error();
    }
    EXPECT_EQ(rowsOf(path, "SELECT id, name, summary, epoch FROM sources ORDER BY id"),
              "1|nano|\xC3\xA9t\xC3\xA9|2\n"
              "2|vim|NULL|NULL\n"
              "3|ed|NULL|NULL\n");
}

// The first failure is the file's error, naming the file and the library's reason; rows after it
// are not written, finish() refuses, and the unfinished file goes with its writer.
TEST(DatabaseFile, AFailedInsertFailsTheWholeFile) {
    struct Case {
        const char* name;
        const char* insert;
        const char* reason;
    };
    const Case cases[] = {
        {"does not prepare", "INSERT INTO nosuch (id) VALUES (?)", "no such table: nosuch"},
        {"breaks a constraint", "INSERT INTO packagers (id, name) VALUES (?,?)",
         "NOT NULL constraint failed: packagers.name"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::filesystem::path path = dir.path() / "new-sources.db";
        {
            DatabaseFile file(path.string(), "sources", 7);
            Insert failing(file, c.insert);
            failing.integer(1).null().run();
            Insert later(file, "INSERT INTO packagers (id, name) VALUES (?,?)");
            later.integer(2).text("ivo").run();
            EXPECT_TRUE(file.failed()) << c.name;
            EXPECT_EQ(file.error(), path.string() + ": " + c.reason) << c.name;
            EXPECT_FALSE(file.finish()) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

// A run's generation is none of the stamps of the files it replaces: with every generation but
// one taken by a file of the repository (headers alone suffice), the one left is drawn. Files
// that are no database, or not marked as written whole, take none.
TEST(DatabaseFile, ANewGenerationIsNoneOfTheFilesItReplaces) {
    TempDir dir;
    const int left = 4711;
    std::vector<std::string> current;
    auto header = [](std::uint32_t applicationId) {
        std::string bytes("SQLite format 3\0", 16);
        bytes.resize(100, '\0');
        for (int i = 0; i < 4; i++)
            bytes[GENERATION_FIELD.offset + i] = static_cast<char>(applicationId >> (24 - 8 * i));
        return bytes;
    };
    auto write = [&](const std::string& name, const std::string& bytes) {
        current.push_back((dir.path() / name).string());
        std::ofstream(current.back(), std::ios::binary) << bytes;
    };
    for (int generation = 1; generation <= static_cast<int>(GENERATION_BITS); generation++)
        if (generation != left)
            write(std::to_string(generation) + ".db",
                  header(static_cast<std::uint32_t>(stampedApplicationId(generation))));
    write("unmarked.db", header(left));
    write("not-a-database.db", std::string(100, 'x'));
    write("short.db", "SQLite format 3");
    current.push_back((dir.path() / "missing.db").string());
    EXPECT_EQ(newGeneration(current), left);
}
