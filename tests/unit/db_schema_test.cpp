// The one reader of the schema: how a schema text is cut into sections and statements, and the
// compiled-in schema run as its readers run it.
#include "database.h"
#include "schema.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A schema text with what the cutting must get right: a preamble that holds statement words, a
// ";" and an "INSERT" inside comments, a comment line before an index, a full-text table among
// the tables, comments after a section's last statement, and an unfinished statement.
const char* const kSchema = "-- preamble: CREATE INDEX nothing ON here; INSERT too\n"
                            "CREATE TABLE outside (x);\n"
                            "-- @database one\n"
                            "CREATE TABLE a (\n"
                            "    x INTEGER, -- counted; INSERT INTO it is no fill\n"
                            "    y TEXT\n"
                            ");\n"
                            "-- the index of a\n"
                            "CREATE INDEX a_x ON a(x);\n"
                            "CREATE VIRTUAL TABLE a_text USING fts5(y, content='a');\n"
                            "INSERT INTO a_text(a_text) VALUES ('rebuild');\n"
                            "    CREATE INDEX a_y ON a(y);\n"
                            "-- a comment at the end\n"
                            "\n"
                            "-- @database two\n"
                            "CREATE TABLE b (x);\n"
                            "CREATE TABLE unfinished (x\n";

} // namespace

TEST(Schema, TextIsCutIntoSectionsAndStatements) {
    const auto sections = splitSchema(kSchema);
    ASSERT_EQ(sections.size(), 2u);
    const SchemaSection& one = sections.at("one");
    EXPECT_EQ(one.tables, "CREATE TABLE a (\n"
                          "    x INTEGER, -- counted; INSERT INTO it is no fill\n"
                          "    y TEXT\n"
                          ");\n"
                          "CREATE VIRTUAL TABLE a_text USING fts5(y, content='a');\n");
    EXPECT_EQ(one.fromRows, "-- the index of a\n"
                            "CREATE INDEX a_x ON a(x);\n"
                            "INSERT INTO a_text(a_text) VALUES ('rebuild');\n"
                            "    CREATE INDEX a_y ON a(y);\n");
    EXPECT_EQ(one.refills, "INSERT INTO a_text(a_text) VALUES ('rebuild');\n");
    EXPECT_EQ(sections.at("two").tables, "CREATE TABLE b (x);\n"
                                         "CREATE TABLE unfinished (x\n");
}

// Each kind of database is created as its readers create it: the tables, the rows, then what is
// built from them, and the search index filled again after a change. The tables part builds no
// index of its own, so rows go in before any index is built.
TEST(Schema, EveryKindOfTheCompiledInSchemaCreatesItsDatabase) {
    for (const char* kind : {"binary", "sources", "files"}) {
        const SchemaSection* section = schemaSection(kind);
        ASSERT_NE(section, nullptr) << kind;
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &handle), SQLITE_OK);
        Connection db(handle);
        const auto run = [&](const std::string& sql) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << kind << ": " << (error ? error : "");
            sqlite3_free(error);
        };
        const auto count = [&](const char* sql) {
            Statement statement(handle, sql);
            return statement.step() ? statement.integer(0) : -1;
        };
        const char* indexes =
            "SELECT count(*) FROM sqlite_schema WHERE type='index' AND sql NOTNULL";
        run(section->tables);
        EXPECT_GT(count("SELECT count(*) FROM sqlite_schema WHERE type='table'"), 0) << kind;
        EXPECT_EQ(count(indexes), 0) << kind;
        run(section->fromRows);
        EXPECT_GT(count(indexes), 0) << kind;
        EXPECT_FALSE(section->refills.empty()) << kind;
        run(section->refills);
    }
    EXPECT_EQ(schemaSection("nosuch"), nullptr);
}
