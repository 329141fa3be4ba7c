// Opening, attaching and detaching repository databases, result columns by name, file paths of
// file-list databases and the holders of connections and statements, on real SQLite files.
#include "database.h"
#include "fixture.h"
#include "read_only_name.h"
#include "tarnwick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A configTag built by hand: its tag, its directory and its chain (parents, then itself).
class Repository {
  public:
    Repository(std::string tag, std::string dir, std::vector<Repository*> parents = {})
        : tag_(std::move(tag)), dir_(std::move(dir)) {
        ct_.tag = tag_.data();
        ct_.repository_dir = dir_.data();
        for (Repository* parent : parents)
            ct_.repository[ct_.repository_level++] = parent->get();
        ct_.repository[ct_.repository_level] = &ct_;
    }
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    configTag* get() { return &ct_; }

  private:
    std::string tag_;
    std::string dir_;
    configTag ct_{};
};

// `text` with each ' doubled, for an SQL string literal of a fixture.
std::string sqlTextOf(const std::string& text) {
    std::string doubled;
    for (char c : text)
        doubled += c == '\'' ? std::string("''") : std::string(1, c);
    return doubled;
}

std::string slashed(const TempDir& dir) {
    return dir.path().string() + "/";
}

// The names of the databases on `db` besides main and temp, in attach order.
std::vector<std::string> attachedAliases(sqlite3* db) {
    std::vector<std::string> aliases;
    Statement list(db, "PRAGMA database_list");
    while (list.step()) {
        const std::string alias = list.text(1);
        if (alias != "main" && alias != "temp") aliases.push_back(alias);
    }
    return aliases;
}

Connection openWritable(const std::string& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK) << file;
    return Connection(db);
}

class BasicDistribution : public testing::Test {
  protected:
    void SetUp() override { buildFixture("basic", dir); }

    TempDir dir;
    Repository orvale3{"orvale3", slashed(dir)};
    Repository devel{"devel", slashed(dir), {&orvale3}};
};

} // namespace

TEST_F(BasicDistribution, ColumnsAreFoundByNameAndOriginTable) {
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    ASSERT_TRUE(db);
    ASSERT_EQ(
        sqlite3_exec(db.get(),
                     ("ATTACH DATABASE '" + slashed(dir) + "devel-sources.db' AS src").c_str(),
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    struct Case {
        const char* sql;
        const char* table;
        const char* name;
        int expected;
    };
    // packages has 12 columns, provides 4, provided 2.
    const char* join = "SELECT * FROM packages, provides, provided WHERE packages.id=id_package "
                       "AND id_provided=provided.id";
    const char* aliased = "SELECT p.name AS pname, count(*) AS n, s.name FROM packages p, "
                          "'src'.sources s WHERE p.id_source=s.id";
    const Case cases[] = {
        {join, nullptr, "name", 1},           // the leftmost of three tables' names
        {join, "provided", "name", 17},       // restricted to provided
        {join, nullptr, "id", 0},             //
        {join, "provided", "id", 16},         //
        {join, "provides", "id_package", 12}, //
        {join, "packages", "id_package", -1},
        {join, nullptr, "Name", -1}, // case-sensitive
        {join, nullptr, "nosuch", -1},
        {join, "provided", nullptr, -1},
        {aliased, nullptr, "pname", 0},     // the AS name
        {aliased, "packages", "pname", 0},  // the schema's table name, not the alias p
        {aliased, "p", "pname", -1},        //
        {aliased, "packages", "n", -1},     // an expression comes from no table
        {aliased, nullptr, "n", 1},         //
        {aliased, "sources", "name", 2},    // a table of an attached database
        {aliased, "src", "name", -1},       // the attach name is no table name
        {aliased, "packages", "name", -1}}; // p.name is called pname here
    for (const Case& c : cases) {
        Statement statement(db.get(), c.sql);
        ASSERT_TRUE(statement) << c.sql << ": " << sqlite3_errmsg(db.get());
        EXPECT_EQ(sqlite3_find_column_id(statement.get(), c.table, c.name), c.expected)
            << c.sql << " / " << (c.table ? c.table : "(no table)") << "." << c.name;
    }
}

TEST_F(BasicDistribution, AMissingColumnReadsAsZeroAndAbsentText) {
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    Statement statement(db.get(), "SELECT * FROM packages WHERE name='bash'");
    ASSERT_TRUE(statement.step());
    const int missing = statement.column("nosuch");
    ASSERT_EQ(missing, -1);
    EXPECT_EQ(sqlite3_column_int(statement.get(), missing), 0);
    EXPECT_EQ(sqlite3_column_text(statement.get(), missing), nullptr);
    EXPECT_EQ(statement.integer(missing), 0);
    EXPECT_EQ(statement.text(missing), nullptr);
    EXPECT_STREQ(statement.text(statement.column("version", "packages")), "5.2.15");
}

TEST_F(BasicDistribution, RepositoryDatabasesOpenReadOnly) {
    CaptureStderr();
    Connection binary(openRepositoryDatabase(devel.get(), "x86_64"));
    Connection sources(openRepositoryDatabase(devel.get(), nullptr));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_TRUE(binary);
    ASSERT_TRUE(sources);
    EXPECT_EQ(sqlite3_exec(binary.get(), "DELETE FROM packages", nullptr, nullptr, nullptr),
              SQLITE_READONLY);
    Statement source(sources.get(), "SELECT name FROM sources WHERE id=3");
    ASSERT_TRUE(source.step());
    EXPECT_STREQ(source.text(0), "nano");
}

TEST_F(BasicDistribution, AMissingFileIsNotCreatedAndItsFullNameReported) {
    Repository unslashed{"devel", dir.path().string()}; // REPOSITORY_DIR without its "/"
    struct Case {
        configTag* ct;
        const char* arch;
        std::string file;
    } const cases[] = {{devel.get(), "arm", slashed(dir) + "devel-arm.db"},
                       {unslashed.get(), nullptr, dir.path().string() + "devel-sources.db"},
                       {unslashed.get(), "i586", dir.path().string() + "devel-i586.db"}};
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(openRepositoryDatabase(c.ct, c.arch), nullptr);
        EXPECT_EQ(GetCapturedStderr(), "ERROR: unable to open sqlite3 db " + c.file + "\n");
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.file;
    }
    EXPECT_EQ(openReadOnly(slashed(dir) + "nothing.db"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(slashed(dir) + "nothing.db"));
}

// A writer holding its lock: the file opens, but its schema cannot be read. The open reports that
// (with the library's reason) instead of handing out a connection on which every statement
// fails to prepare.
TEST_F(BasicDistribution, ALockedDatabaseIsReportedWhenItOpens) {
    const std::string file = binaryDatabaseName(devel.get(), "i586");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    Connection writing(writer);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    CaptureStderr();
    EXPECT_EQ(openRepositoryDatabase(devel.get(), "i586"), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: unable to read sqlite3 db " + file +
                                       ": database is locked\n"
                                       "ERROR: unable to open sqlite3 db " +
                                       file + "\n");
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    Connection reader(openRepositoryDatabase(devel.get(), "i586"));
    EXPECT_TRUE(reader);
}

// A database in WAL mode at rest (no write-ahead log beside it) is read without creating the
// log or its shared-memory file; the one being written (log and shared memory present) is read
// through them, and one with a log but no shared memory is refused with a message.
TEST_F(BasicDistribution, AWalDatabaseIsReadWithoutCreatingFilesBesideIt) {
    const std::string file = sourceDatabaseName(devel.get());
    {
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
        Connection writing(writer);
        ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ASSERT_FALSE(std::filesystem::exists(file + "-wal"));
    CaptureStderr();
    {
        Connection sources(openRepositoryDatabase(devel.get(), nullptr));
        ASSERT_TRUE(sources);
        Statement source(sources.get(), "SELECT name FROM sources WHERE id=3");
        ASSERT_TRUE(source.step());
        EXPECT_STREQ(source.text(0), "nano");
        Connection attached(openRepositoryDatabase(orvale3.get(), nullptr));
        attachRepositoryDatabases(devel.get(), attached.get(), "i586", 1);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file + "-shm"));

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    Connection writing(writer);
    ASSERT_EQ(sqlite3_exec(writer, "UPDATE sources SET name='nano2' WHERE id=3", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    ASSERT_TRUE(std::filesystem::exists(file + "-shm"));
    {
        Connection sources(openRepositoryDatabase(devel.get(), nullptr));
        Statement source(sources.get(), "SELECT name FROM sources WHERE id=3");
        ASSERT_TRUE(source.step());
        EXPECT_STREQ(source.text(0), "nano2"); // the committed change, still in the log
    }
    const std::string copy = slashed(dir) + "copy-sources.db";
    std::filesystem::copy_file(file, copy);
    std::filesystem::copy_file(file + "-wal", copy + "-wal");
    CaptureStderr();
    EXPECT_EQ(openReadOnly(copy), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: unable to read sqlite3 db " + copy +
                                       ": its write-ahead log has no shared-memory file beside "
                                       "it\n");
    EXPECT_FALSE(std::filesystem::exists(copy + "-shm"));
}

// A file its writer marked as written whole opens immutable: it takes no lock, so it reads even
// while another connection holds it locked, opened or attached. An unmarked file (the fixtures
// are written by the sqlite3 library as any other tool would) opens as usual: a change made in
// place by another connection is seen by the next statement.
TEST_F(BasicDistribution, OnlyAFileMarkedAsWrittenWholeOpensImmutable) {
    const std::string file = binaryDatabaseName(devel.get(), "i586");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    Connection writing(writer);
    const auto isImmutable = [](const Connection& db, const char* schema) {
        return sqlite3_uri_boolean(sqlite3_db_filename(db.get(), schema), "immutable", 0) != 0;
    };
    const char* firstSummary = "SELECT summary FROM packages ORDER BY id LIMIT 1";

    Connection plain(openReadOnly(file));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(isImmutable(plain, "main"));
    Statement before(plain.get(), firstSummary);
    ASSERT_TRUE(before.step());
    EXPECT_STRNE(before.text(0), "changed in place");
    before.reset(); // its read lock would keep the writer out
    ASSERT_EQ(sqlite3_exec(writer,
                           "UPDATE packages SET summary='changed in place' WHERE id=(SELECT "
                           "min(id) FROM packages)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Statement after(plain.get(), firstSummary);
    ASSERT_TRUE(after.step());
    EXPECT_STREQ(after.text(0), "changed in place");
    after = Statement();
    before = Statement();
    plain.close();

    ASSERT_EQ(sqlite3_exec(
                  writer,
                  ("PRAGMA application_id=" + std::to_string(WRITTEN_WHOLE_APPLICATION_ID)).c_str(),
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    CaptureStderr();
    Connection marked(openReadOnly(file));
    ASSERT_TRUE(marked);
    EXPECT_TRUE(isImmutable(marked, "main"));
    Statement summary(marked.get(), firstSummary);
    ASSERT_TRUE(summary.step());
    EXPECT_STREQ(summary.text(0), "changed in place");
    Connection sources(openRepositoryDatabase(devel.get(), nullptr));
    EXPECT_TRUE(attachDatabase(sources.get(), file, "\"devel_i586\""));
    EXPECT_TRUE(isImmutable(sources, "devel_i586"));
    EXPECT_EQ(GetCapturedStderr(), "");
}

// A marked file is opened immutable under the name it is given, through a directory that is a
// symbolic link or by a name relative to the working directory alike: it opens, attaches and
// reads its rows.
TEST_F(BasicDistribution, AMarkedFileReadsThroughALinkedDirectoryAndByARelativeName) {
    runSql(dir, "devel-i586.db",
           "PRAGMA application_id=" + std::to_string(WRITTEN_WHOLE_APPLICATION_ID));
    const std::filesystem::path linked = dir.path() / "linked";
    std::filesystem::create_directory_symlink(dir.path(), linked);
    const std::filesystem::path workingDirectory = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string names[] = {(linked / "devel-i586.db").string(), "devel-i586.db",
                                 "./linked/devel-i586.db"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Connection db(openReadOnly(name));
        ASSERT_TRUE(db);
        const char* opened = sqlite3_db_filename(db.get(), "main");
        EXPECT_NE(sqlite3_uri_boolean(opened, "immutable", 0), 0);
        EXPECT_STREQ(sqlite3_uri_parameter(opened, "vfs"), IMMUTABLE_VFS_NAME);
        Connection sources(openRepositoryDatabase(devel.get(), nullptr));
        ASSERT_TRUE(attachDatabase(sources.get(), name, "\"devel_i586\""));
        for (sqlite3* reader : {db.get(), sources.get()}) {
            Statement count(reader, "SELECT count(*) FROM packages");
            ASSERT_TRUE(count.step());
            EXPECT_GT(count.integer(0), 0);
        }
    }
    std::filesystem::current_path(workingDirectory);
}

TEST_F(BasicDistribution, FileNamesAreCutAt4095Characters) {
    Repository deep{"devel", slashed(dir) + std::string(5000, 'd') + "/"};
    EXPECT_EQ(binaryDatabaseName(deep.get(), "i586"),
              (slashed(dir) + std::string(5000, 'd')).substr(0, 4095));
    EXPECT_EQ(sourceDatabaseName(deep.get()).size(), 4095u);
    EXPECT_EQ(fileListDatabaseName(deep.get(), "i586").size(), 4095u);
    EXPECT_EQ(fileListDatabaseName(devel.get(), "i586"), slashed(dir) + "devel-i586-files.db");
    CaptureStderr();
    EXPECT_EQ(openRepositoryDatabase(deep.get(), "i586"), nullptr);
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR: unable to open sqlite3 db " + binaryDatabaseName(deep.get(), "i586") + "\n");
}

TEST_F(BasicDistribution, ARepositoryWithoutParentsAttachesItsOwnSourcesOnce) {
    Connection db(openRepositoryDatabase(orvale3.get(), nullptr));
    CaptureStderr();
    attachCtDatabases(orvale3.get(), db.get(), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(attachedAliases(db.get()), std::vector<std::string>{"orvale3_sources"});
}

TEST_F(BasicDistribution, AChainAttachesParentsFirstThenTheRepositoryItself) {
    Connection db(openRepositoryDatabase(devel.get(), "x86_64"));
    CaptureStderr();
    attachCtDatabases(devel.get(), db.get(), "x86_64");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(attachedAliases(db.get()),
              (std::vector<std::string>{"orvale3_x86_64", "devel_x86_64"}));
    Statement older(db.get(), "SELECT version FROM 'orvale3_x86_64'.packages WHERE name='bash'");
    ASSERT_TRUE(older.step());
    EXPECT_STREQ(older.text(0), "5.1.16");
}

TEST_F(BasicDistribution, AChainGoesOnPastAParentThatFailsToAttach) {
    Repository missing{"gone", slashed(dir)};
    Repository child{"devel", slashed(dir), {&missing, &orvale3}};
    Connection db(openRepositoryDatabase(devel.get(), nullptr));
    CaptureStderr();
    attachCtDatabases(child.get(), db.get(), nullptr);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("ERROR: unable to exec statement for ATTACH DATABASE '" + slashed(dir) +
                            "gone-sources.db' as \"gone_sources\": unable to open database",
                        0),
              0u)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(attachedAliases(db.get()),
              (std::vector<std::string>{"orvale3_sources", "devel_sources"}));
}

TEST_F(BasicDistribution, TheSourcesAttachEvenWhenTheArchitectureFileIsMissing) {
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    CaptureStderr();
    attachRepositoryDatabases(orvale3.get(), db.get(), "arm", 1);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("ERROR: unable to exec statement for ATTACH DATABASE '" + slashed(dir) +
                            "orvale3-arm.db' as \"orvale3_arm\": ",
                        0),
              0u)
        << err;
    EXPECT_EQ(attachedAliases(db.get()), std::vector<std::string>{"orvale3_sources"});

    attachRepositoryDatabases(orvale3.get(), db.get(), "i586", 0);
    EXPECT_EQ(attachedAliases(db.get()),
              (std::vector<std::string>{"orvale3_sources", "orvale3_i586"}));
}

TEST_F(BasicDistribution, AttachingAnAliasInUseIsReportedAndKeepsTheFirst) {
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    attachRepositoryDatabases(orvale3.get(), db.get(), "i586", 0);
    CaptureStderr();
    attachRepositoryDatabases(orvale3.get(), db.get(), "i586", 0);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: unable to exec statement for ATTACH DATABASE '" +
                                       slashed(dir) +
                                       "orvale3-i586.db' as \"orvale3_i586\": database "
                                       "orvale3_i586 is already in use\n");
    EXPECT_EQ(attachedAliases(db.get()), std::vector<std::string>{"orvale3_i586"});
}

TEST_F(BasicDistribution, DetachRemovesBothAliasesAndReportsOnesNotAttached) {
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    attachRepositoryDatabases(orvale3.get(), db.get(), "i586", 1);
    CaptureStderr();
    detachRepositoryDatabases(orvale3.get(), db.get(), "i586", 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(attachedAliases(db.get()).empty());

    attachRepositoryDatabases(orvale3.get(), db.get(), "x86_64", 1);
    CaptureStderr();
    detachRepositoryDatabases(orvale3.get(), db.get(), "i586", 1);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: unable to exec statement for DETACH DATABASE "
                                   "\"orvale3_i586\": no such database: orvale3_i586\n");
    EXPECT_EQ(attachedAliases(db.get()), std::vector<std::string>{"orvale3_x86_64"});
}

// The file name is bound as a parameter and the aliases are quoted as identifiers, so quotes of
// either kind in the directory or the tag reach neither the statement nor the alias's end.
TEST(AttachQuoting, QuotesInTheDirectoryOrTagStayInTheNames) {
    TempDir dir;
    const std::string quoted = dir.path().string() + "/it's \"here\"/";
    std::filesystem::create_directories(quoted);
    const std::vector<std::string> tags = {"devel", "o'neil", "say\"what", "a'b\"c"};
    for (const std::string& tag : tags) {
        writeDatabase(dir, "it's \"here\"/" + tag + "-i586.db",
                      "INSERT INTO packages (id, name) VALUES (1, 'bash-" + sqlTextOf(tag) + "');");
        writeDatabase(dir, "it's \"here\"/" + tag + "-sources.db", "");
    }
    Repository devel{tags[0], quoted};
    Connection db(openRepositoryDatabase(devel.get(), "i586"));
    ASSERT_TRUE(db);
    for (const std::string& tag : tags) {
        SCOPED_TRACE(tag);
        Repository r{tag, quoted};
        CaptureStderr();
        attachRepositoryDatabases(r.get(), db.get(), "i586", 1);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(attachedAliases(db.get()),
                  (std::vector<std::string>{tag + "_i586", tag + "_sources"}));
        {
            Statement row(db.get(), "SELECT name FROM " + binaryAlias(r.get(), "i586") +
                                        ".packages, " + sourceAlias(r.get()) + ".sources_source");
            Statement name(db.get(),
                           "SELECT name FROM " + binaryAlias(r.get(), "i586") + ".packages");
            ASSERT_TRUE(row);
            ASSERT_TRUE(name.step());
            EXPECT_EQ(std::string(name.text(0)), "bash-" + tag);
        } // a statement still running would keep the database locked against the detach
        CaptureStderr();
        detachRepositoryDatabases(r.get(), db.get(), "i586", 1);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_TRUE(attachedAliases(db.get()).empty());
    }
}

// A holder assigned another ends what it held there and then: a statement still reading an
// attached file no longer keeps it from being detached, and a connection's lock is released.
TEST(Holders, AStatementAssignedAnotherIsFinalized) {
    Connection db = openWritable(":memory:");
    ASSERT_TRUE(db);
    ASSERT_EQ(sqlite3_exec(db.get(),
                           "ATTACH ':memory:' AS other; CREATE TABLE other.t (x);"
                           "INSERT INTO other.t VALUES (1), (2)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    Statement reading(db.get(), "SELECT x FROM other.t");
    ASSERT_TRUE(reading.step()); // holds a read of "other" open
    Statement next(db.get(), "SELECT 1");
    reading = std::move(next);
    EXPECT_FALSE(next);
    EXPECT_EQ(sqlite3_next_stmt(db.get(), nullptr), reading.get()); // the only statement left
    EXPECT_EQ(sqlite3_exec(db.get(), "DETACH other", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db.get());
    ASSERT_TRUE(reading.step());
    EXPECT_EQ(reading.integer(0), 1);
}

TEST(Holders, AConnectionAssignedAnotherIsClosed) {
    TempDir dir;
    const std::string file = (dir.path() / "locked.db").string();
    Connection holder = openWritable(file);
    ASSERT_EQ(sqlite3_exec(holder.get(),
                           "CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    Connection memory = openWritable(":memory:");
    ASSERT_TRUE(memory);
    sqlite3* const replacement = memory.get();
    holder = std::move(memory);
    EXPECT_FALSE(memory);
    EXPECT_EQ(holder.get(), replacement);
    // The exclusive lock went with the old connection, and its transaction was rolled back.
    Connection writer = openWritable(file);
    EXPECT_EQ(sqlite3_exec(writer.get(), "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer.get());
    Statement count(writer.get(), "SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1);
}

TEST_F(BasicDistribution, FilePathsOfTheFixtureTree) {
    Connection db(openReadOnly(fileListDatabaseName(devel.get(), "x86_64")));
    ASSERT_TRUE(db);
    char buffer[DB_BUFFER_SIZE];
    const std::pair<long, const char*> cases[] = {
        {1, "/usr"}, {3, "/bin/bash"}, {7, "/usr/share"}, {10, "/usr/share/doc/bash/README"}};
    for (const auto& [id, path] : cases) {
        EXPECT_EQ(resolveFilePath(db.get(), id, buffer), buffer) << id;
        EXPECT_STREQ(buffer, path);
    }
}

TEST(FilePath, BrokenTreesGiveNoPath) {
    TempDir dir;
    writeDatabase(dir, "t-i586-files.db",
                  "INSERT INTO files (id, name, parent) VALUES"
                  " (1, 'top', -2),"           // any negative parent ends the walk
                  " (2, 'orphan', 40),"        // a parent without a row
                  " (3, 'a', 4), (4, 'b', 3)," // a cycle of two
                  " (5, 'self', 5),"           // a node that is its own parent
                  " (6, 'under', 1), (7, 'leaf', 6);");
    writeBareDatabase(dir, "bare-i586-files.db", "CREATE TABLE other (id INTEGER);");
    Connection db(openReadOnly((dir.path() / "t-i586-files.db").string()));
    char buffer[DB_BUFFER_SIZE];
    EXPECT_STREQ(resolveFilePath(db.get(), 1, buffer), "/top");
    EXPECT_STREQ(resolveFilePath(db.get(), 7, buffer), "/top/under/leaf");
    for (long id : {2L, 3L, 5L, 99L}) {
        EXPECT_EQ(resolveFilePath(db.get(), id, buffer), nullptr) << id;
        EXPECT_STREQ(buffer, "") << id;
    }
    Connection bare(openReadOnly((dir.path() / "bare-i586-files.db").string()));
    EXPECT_EQ(resolveFilePath(bare.get(), 1, buffer), nullptr);
}

// The database work of `resolve` on `db`, in virtual machine steps of the library.
template <class Resolve> int stepsOf(sqlite3* db, Resolve resolve) {
    int steps = 0;
    sqlite3_progress_handler(
        db, 1, [](void* counter) { return ++*static_cast<int*>(counter), 0; }, &steps);
    resolve();
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return steps;
}

// The database work of one resolve by a resolver of its own.
int stepsToResolve(sqlite3* db, long id) {
    char buffer[DB_BUFFER_SIZE];
    return stepsOf(db, [&] { resolveFilePath(db, id, buffer); });
}

// A cycle in the parent links ends the walk when an id comes round again: it costs no more than
// the walk of a path as long as the cycle.
TEST(FilePath, ACycleEndsAtItsFirstRepetition) {
    TempDir dir;
    writeDatabase(dir, "t-i586-files.db",
                  "INSERT INTO files (id, name, parent) VALUES"
                  " (1, 'a', 2), (2, 'b', 1), (3, 'self', 3),"
                  " (4, 'top', -1), (5, 'under', 4), (6, 'leaf', 5);");
    Connection db(openReadOnly((dir.path() / "t-i586-files.db").string()));
    const int threeLevels = stepsToResolve(db.get(), 6);
    EXPECT_LE(stepsToResolve(db.get(), 1), threeLevels);
    EXPECT_LE(stepsToResolve(db.get(), 3), threeLevels);
}

TEST(FilePath, OneResolverGivesEachPathAfterFailedWalks) {
    TempDir dir;
    writeDatabase(dir, "t-i586-files.db",
                  "INSERT INTO files (id, name, parent) VALUES"
                  " (1, 'usr', -1), (2, 'bin', 1), (3, 'ls', 2), (4, 'lost', 40), (5, 'x', 5);");
    Connection db(openReadOnly((dir.path() / "t-i586-files.db").string()));
    FilePathResolver paths(db.get());
    char buffer[DB_BUFFER_SIZE];
    const struct {
        long id;
        const char* path;
    } walks[] = {{3, "/usr/bin/ls"}, {4, nullptr},       {2, "/usr/bin"},
                 {5, nullptr},       {3, "/usr/bin/ls"}, {1, "/usr"}};
    for (const auto& walk : walks) {
        const char* path = paths.resolve(walk.id, buffer);
        if (walk.path)
            EXPECT_STREQ(path, walk.path) << walk.id;
        else
            EXPECT_EQ(path, nullptr) << walk.id;
    }
}

// A resolver reads each node's row once: after one file of a directory, a file beside it costs
// the read of its own row, as a path of one level does.
TEST(FilePath, OneResolverReadsEachDirectoryOnce) {
    TempDir dir;
    writeDatabase(dir, "t-i586-files.db",
                  "INSERT INTO files (id, name, parent) VALUES"
                  " (1, 'usr', -1), (2, 'share', 1), (3, 'doc', 2), (4, 'a', 3), (5, 'b', 3);");
    Connection db(openReadOnly((dir.path() / "t-i586-files.db").string()));
    FilePathResolver paths(db.get());
    char buffer[DB_BUFFER_SIZE];
    const int firstFile =
        stepsOf(db.get(), [&] { EXPECT_STREQ(paths.resolve(4, buffer), "/usr/share/doc/a"); });
    const int secondFile =
        stepsOf(db.get(), [&] { EXPECT_STREQ(paths.resolve(5, buffer), "/usr/share/doc/b"); });
    EXPECT_LE(secondFile, stepsToResolve(db.get(), 1));
    EXPECT_LT(secondFile, firstFile);
}

TEST(FilePath, ALongPathIsCutAt4095Characters) {
    TempDir dir;
    // 50 levels of 99-character names: 5000 characters from the root down.
    std::string rows;
    for (int level = 1; level <= 50; ++level)
        rows += (level > 1 ? ", (" : "(") + std::to_string(level) + ", '" +
                std::string(99, static_cast<char>('a' + level % 26)) + "', " +
                std::to_string(level == 1 ? -1 : level - 1) + ")";
    writeDatabase(dir, "t-i586-files.db", "INSERT INTO files (id, name, parent) VALUES " + rows);
    Connection db(openReadOnly((dir.path() / "t-i586-files.db").string()));
    char buffer[DB_BUFFER_SIZE];
    ASSERT_EQ(resolveFilePath(db.get(), 50, buffer), buffer);
    const std::string path = buffer;
    EXPECT_EQ(path.size(), 4095u);
    EXPECT_EQ(path.substr(0, 101), "/" + std::string(99, 'b') + "/");
}
