// Whole requests over databases that are there but cannot be read: a table whose b-tree leaf
// page is damaged, a file another connection holds locked, a file that is no database. The
// reply fails -- "503 Service Unavailable" with Retry-After and no Last-Modified for the replies
// for programs, the short message in the page element for the page -- and is never a shorter
// success; the search instead names the lists it could not read. A file that is not there
// keeps its answer.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::time_t kFilesTime = 1700000000; // well over a second old: replies name it
const std::string kMessage =
    "The package databases cannot be read just now. Please try again in a moment.";
const std::string kUnavailableHeader = "Status: 503 Service Unavailable\nRetry-After: 5\n"
                                       "Content-Type: text/plain;charset=utf-8";
const std::string kNotSearched = "Not searched, as their databases cannot be read just now:";

// Overwrites the b-tree leaf page that holds the rows of the table or index `tree` in the
// database `file` with garbage; the schema on the first page stays whole, so statements still
// prepare.
void damageLeafPage(const std::filesystem::path& file, const std::string& tree) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                       "sqlite_schema WHERE name=?1",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, tree.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW) throw std::runtime_error("no b-tree " + tree);
    const long long page = sqlite3_column_int64(stmt, 0);
    const long long pageSize = sqlite3_column_int64(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekg((page - 1) * pageSize);
    const int type = bytes.get(); // a leaf of a table, or of an index
    ASSERT_TRUE(type == 0x0d || type == 0x0a) << tree << ": its root page is no leaf";
    bytes.seekp((page - 1) * pageSize);
    const std::string garbage(pageSize, '\xa5');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    ASSERT_TRUE(bytes.good());
}

// A write transaction another program holds on a database file while it lives.
class HeldLock {
  public:
    explicit HeldLock(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot lock " + file.string());
    }
    ~HeldLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    sqlite3* db_ = nullptr;
};

// One request of a page kind in one format, the database file and the table (or index) it reads,
// and a text that its whole reply shows.
struct DamageCase {
    const char* name;
    const char* fixture;
    const char* query;
    const char* file;
    const char* tree;
    const char* shown;
};

bool isFormatReply(const std::string& query) {
    return query.find("format=") != std::string::npos;
}

// Replies over a fixture whose database files are all long past their last change.
class OverDatabases : public ::testing::Test {
  protected:
    void build(const std::string& fixture) {
        buildFixture(fixture, dir);
        ageFiles();
    }
    // Gives every database file a time long past, so that a whole reply for programs carries
    // Last-Modified.
    void ageFiles() {
        const utimbuf times{kFilesTime, kFilesTime};
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".db") {
                ASSERT_EQ(utime(entry.path().c_str(), &times), 0) << entry.path();
            }
    }
    CgiResult get(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply;
    }
    void expectUnavailable(const CgiResult& reply) {
        EXPECT_EQ(reply.header, kUnavailableHeader) << reply.body;
        EXPECT_EQ(reply.body,
                  "A package database cannot be read just now; please try again in a moment.\n");
    }
    // The page's element holds the message and nothing of the rows that were read.
    void expectMessageInPage(const CgiResult& reply, const std::string& shown) {
        EXPECT_TRUE(isWellFormedXml(reply.body));
        EXPECT_NE(reply.body.find("<queryreply><![CDATA[<p>" + kMessage + "</p>]]></queryreply>"),
                  std::string::npos)
            << reply.body;
        EXPECT_EQ(reply.body.find(shown), std::string::npos) << reply.body;
    }

    TempDir dir;
};

class UnreadableDatabase : public OverDatabases,
                           public ::testing::WithParamInterface<DamageCase> {};

TEST_P(UnreadableDatabase, DamagedLeafPageFailsTheReply) {
    const DamageCase& c = GetParam();
    build(c.fixture);
    const CgiResult whole = get(c.query);
    ASSERT_NE(whole.body.find(c.shown), std::string::npos) << whole.body;
    ASSERT_TRUE(whole.err.empty()) << whole.err;
    if (isFormatReply(c.query)) {
        ASSERT_NE(whole.header.find("Last-Modified: "), std::string::npos) << whole.header;
    }

    damageLeafPage(dir.path() / c.file, c.tree);
    ageFiles();
    const CgiResult damaged = get(c.query);
    EXPECT_NE(damaged.err.find("ERROR: unable to step statement for "), std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find(c.file), std::string::npos) << damaged.err;
    if (isFormatReply(c.query)) {
        expectUnavailable(damaged);
        return;
    }
    expectMessageInPage(damaged, c.shown);
    const CgiResult plain = get(std::string(c.query) + "&replyplain=true");
    EXPECT_EQ(plain.body.rfind("<p>" + kMessage + "</p>", 0), 0u) << plain.body;
    EXPECT_EQ(plain.body.find(c.shown), std::string::npos) << plain.body;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryPageAndFormat, UnreadableDatabase, ::testing::Values(
    DamageCase{"SearchPage", "packages", "query=foo", "devel-i586.db", "packages", "foo-tools"},
    DamageCase{"SearchJson", "packages", "query=foo&format=json", "devel-i586.db", "packages",
               "foo-tools"},
    DamageCase{"Suggestions", "packages", "query=foo&format=suggest", "devel-i586.db",
               "packages_name_nocase", "foo-tools"},
    DamageCase{"LatestPage", "special", "query=$latest$devel", "devel-sources.db", "sources",
               "newer"},
    DamageCase{"LatestJson", "special", "query=$latest$devel&format=json", "devel-sources.db",
               "sources", "newer"},
    DamageCase{"LatestAtom", "special", "query=$latest$devel&format=atom", "devel-sources.db",
               "sources", "newer"},
    DamageCase{"BinaryPage", "packages", "repository=devel&package=foo&arch=i586",
               "devel-i586.db", "requires", "foo-tools"},
    DamageCase{"BinaryJson", "packages", "repository=devel&package=foo&arch=i586&format=json",
               "devel-i586.db", "requires", "foo-tools"},
    DamageCase{"SourcePage", "packages", "repository=devel&package=foo", "devel-sources.db",
               "changelog", "split out foo-tools"},
    DamageCase{"SourceJson", "packages", "repository=devel&package=foo&format=json",
               "devel-sources.db", "changelog", "split out foo-tools"},
    DamageCase{"FileBrowserPage", "filebrowser", "repository=devel&arch=i586&path=/usr",
               "devel-i586-files.db", "files", "share"},
    DamageCase{"FileBrowserJson", "filebrowser", "repository=devel&arch=i586&path=/usr&format=json",
               "devel-i586-files.db", "files", "share"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });
// clang-format on

// Pages bind the row ids their statements select by; the statement a failed step reports still
// names the id, as the statement's text held it before.
struct BoundIdCase {
    const char* name;
    const char* fixture;
    const char* file;
    const char* idQuery; // the id the page binds
    const char* tree;    // the tree damaged
    const char* query;
    const char* before; // the reported statement up to the id ...
    const char* after;  // ... and after it
};

class BoundIdInFailure : public OverDatabases, public ::testing::WithParamInterface<BoundIdCase> {};

TEST_P(BoundIdInFailure, FailedStepNamesTheId) {
    const BoundIdCase& c = GetParam();
    build(c.fixture);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.path() / c.file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, c.idQuery, -1, &row, nullptr);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW) << c.idQuery;
    const long long id = sqlite3_column_int64(row, 0);
    sqlite3_finalize(row);
    sqlite3_close(db);

    damageLeafPage(dir.path() / c.file, c.tree);
    const CgiResult damaged = get(c.query);
    EXPECT_NE(damaged.err.find(std::string("ERROR: unable to step statement for ") + c.before +
                               std::to_string(id) + c.after + " on sqlite3 db "),
              std::string::npos)
        << damaged.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ListsOfOneRow, BoundIdInFailure, ::testing::Values(
    BoundIdCase{"FileBrowserListing", "filebrowser", "devel-i586-files.db",
                "SELECT id FROM files WHERE parent=-1 AND name='usr'", "files",
                "repository=devel&arch=i586&path=/usr",
                "SELECT * FROM files WHERE parent=", " ORDER BY name"},
    BoundIdCase{"BinaryPageRequires", "packages", "devel-i586.db",
                "SELECT id FROM packages WHERE name='foo'", "requires",
                "repository=devel&package=foo&arch=i586",
                "SELECT * FROM requires,provided WHERE requires.id_package=",
                " AND provided.id=requires.id_provided ORDER BY provided.name"},
    BoundIdCase{"SourcePageChangelog", "packages", "devel-sources.db",
                "SELECT id FROM sources WHERE name='foo'", "changelog",
                "repository=devel&package=foo",
                "SELECT * FROM changelog,packagers WHERE id_source=",
                " AND changelog.id_packager=packagers.id"}),
    [](const ::testing::TestParamInfo<BoundIdCase>& info) { return info.param.name; });
// clang-format on

// The requests over the binary package database devel-i586.db of the "packages" fixture when it
// cannot be read: the package page and the suggestions fail, the search names the lists of
// devel for i586 it could not read and shows the rest.
class UnreadableFile : public OverDatabases {
  protected:
    void SetUp() override { build("packages"); }

    void expectEveryReplySaysSo() {
        expectUnavailable(get("repository=devel&package=foo&arch=i586&format=json"));
        expectUnavailable(get("query=fo&format=suggest"));
        const CgiResult json = get("query=foo&format=json");
        EXPECT_EQ(json.header.rfind("Content-Type: application/json", 0), 0u) << json.header;
        EXPECT_NE(json.body.find("\"missing\":[{\"list\":\"packages\",\"repository\":\"devel\","
                                 "\"arch\":\"i586\"},{\"list\":\"provides\",\"repository\":"
                                 "\"devel\",\"arch\":\"i586\"}]"),
                  std::string::npos)
            << json.body;
        EXPECT_NE(json.body.find("\"repository\":\"orvale3\""), std::string::npos) << json.body;
        const CgiResult page = get("query=foo&search_files=true");
        EXPECT_NE(page.body.find("<p>" + kNotSearched +
                                 " devel i586 packages, devel i586 capabilities, devel i586 "
                                 "files</p>"),
                  std::string::npos)
            << page.body;
        EXPECT_TRUE(isWellFormedXml(page.body));
    }
};

TEST_F(UnreadableFile, LockedFileFailsAfterTheBusyTimeout) {
    const HeldLock lock(dir.path() / "devel-i586.db");
    const auto start = std::chrono::steady_clock::now();
    const CgiResult reply = get("repository=devel&package=foo&arch=i586&format=json");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    expectUnavailable(reply);
    EXPECT_NE(reply.err.find("database is locked"), std::string::npos) << reply.err;
    expectEveryReplySaysSo();
}

TEST_F(UnreadableFile, LockedAttachedFileFailsThePackagePage) {
    const HeldLock lock(dir.path() / "devel-sources.db");
    expectUnavailable(get("repository=devel&package=foo&arch=i586&format=json"));
}

TEST_F(UnreadableFile, FileThatIsNoDatabaseFails) {
    dir.write("devel-i586.db", std::string(8192, 'x'));
    expectEveryReplySaysSo();
}

TEST_F(UnreadableFile, MissingFileKeepsItsAnswers) {
    std::filesystem::remove(dir.path() / "devel-i586.db");
    const CgiResult package = get("repository=devel&package=foo&arch=i586&format=json");
    EXPECT_EQ(package.header.rfind("Status: 404 Not Found\n", 0), 0u) << package.header;
    const CgiResult json = get("query=foo&format=json");
    EXPECT_EQ(json.header.rfind("Content-Type: application/json", 0), 0u) << json.header;
    EXPECT_EQ(json.body.find("\"missing\""), std::string::npos) << json.body;
    const CgiResult page = get("query=foo");
    EXPECT_EQ(page.body.find(kNotSearched), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find(kMessage), std::string::npos) << page.body;
}

} // namespace
