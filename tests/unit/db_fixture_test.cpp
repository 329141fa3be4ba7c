// The fixture builder: databases from the product schema plus data, configuration with @DIR@,
// and loud failures for broken fixture SQL.
#include "database.h"
#include "file_contents.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Opens the file read-only for this one query and returns the first column of the first row. A
// query that yields no row gives -1, which no real count can be, so it fails the "greater than 0"
// checks as well as the exact ones.
int countRows(const std::filesystem::path& file, const char* sql) {
    Connection db(openReadOnly(file.string()));
    Statement statement(db.get(), sql);
    return statement.step() ? statement.integer(0) : -1;
}

} // namespace

TEST(Fixture, BasicBuildsEveryDatabaseWithTheSchemaAndItsData) {
    TempDir dir;
    buildFixture("basic", dir);
    // Two tags, each with one sources database plus a binary and a files database for two
    // architectures, make 2 + 2 * 2 * 2 = 10 databases checked.
    for (const char* tag : {"devel", "orvale3"}) {
        const std::string prefix = dir.path().string() + "/" + tag;
        EXPECT_GT(countRows(prefix + "-sources.db", "SELECT count(*) FROM sources"), 0) << tag;
        EXPECT_GT(countRows(prefix + "-sources.db", "SELECT count(*) FROM changelog"), 0) << tag;
        for (const char* arch : {"i586", "x86_64"}) {
            const std::string binary = prefix + "-" + arch + ".db";
            const std::string files = prefix + "-" + arch + "-files.db";
            EXPECT_GT(countRows(binary, "SELECT count(*) FROM provides"), 0) << binary;
            EXPECT_GT(countRows(files, "SELECT count(*) FROM packages_files_rel"), 0) << files;
        }
    }
    const std::string conf = readFile(dir.path() / "tarnwick.conf");
    EXPECT_EQ(conf.find("@DIR@"), std::string::npos);
    // The slash and newline are part of the searched text, so the value must end right after the
    // directory.
    EXPECT_NE(conf.find("REPOSITORY_DIR=" + dir.path().string() + "/\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "specs/bash.spec"));
}

TEST(Fixture, EveryPackageOfTheBasicDistributionHasItsSource) {
    TempDir dir;
    buildFixture("basic", dir);
    for (const char* tag : {"devel", "orvale3"}) {
        for (const char* arch : {"i586", "x86_64"}) {
            Connection db(openReadOnly(dir.path().string() + "/" + tag + "-" + arch + ".db"));
            // Packages and sources live in separate database files; attaching the second as src
            // lets one query compare them.
            const std::string attach =
                "ATTACH DATABASE '" + dir.path().string() + "/" + tag + "-sources.db' AS src";
            ASSERT_EQ(sqlite3_exec(db.get(), attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            Statement orphans(db.get(), "SELECT count(*) FROM packages WHERE id_source NOT IN "
                                        "(SELECT id FROM src.sources)");
            ASSERT_TRUE(orphans.step());
            EXPECT_EQ(orphans.integer(0), 0) << tag << " " << arch;
        }
    }
}

TEST(Fixture, TestDatabasesReplaceOrExtendTheFixture) {
    TempDir dir;
    buildFixture("basic", dir);
    // A count of 1 holds only if the rows buildFixture put there are gone.
    writeDatabase(dir, "devel-i586.db", "INSERT INTO packages (id, name) VALUES (1, 'only');");
    EXPECT_EQ(countRows(dir.path() / "devel-i586.db", "SELECT count(*) FROM packages"), 1);
    // Here the existing rows must survive: the expected 5 is this row plus four from the basic
    // fixture, so changing the number of devel sources there changes this figure.
    runSql(dir, "devel-sources.db", "INSERT INTO sources (id, name) VALUES (99, 'extra');");
    EXPECT_EQ(countRows(dir.path() / "devel-sources.db", "SELECT count(*) FROM sources"), 5);
    // One table in all shows that no schema tables were added beside the given one.
    writeBareDatabase(dir, "devel-x86_64-files.db", "CREATE TABLE files (id INTEGER);");
    EXPECT_EQ(countRows(dir.path() / "devel-x86_64-files.db",
                        "SELECT count(*) FROM sqlite_master WHERE type='table'"),
              1);
}

TEST(Fixture, BrokenSqlFailsNamingTheFileAndTheReason) {
    TempDir dir;
    try {
        writeDatabase(dir, "devel-sources.db", "INSERT INTO nosuchtable VALUES (1);");
        // Reached only when writeDatabase returns normally; FAIL records the failure and leaves
        // the test.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("devel-sources.db"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("no such table: nosuchtable"), std::string::npos);
    }
    EXPECT_THROW(buildFixture("no-such-fixture", dir), std::runtime_error);
}
