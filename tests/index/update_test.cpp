// ovelyn-index --update over a tree built with rpmbuild (tests/fixtures/update): after a full
// run and the changes of an upload, an update gives what a full run on a copy of the final tree
// gives — every table's rows, every spec file, every page and JSON reply — without opening the
// files it recorded unchanged. Databases that cannot serve an update give a full run.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_contents.h"
#include "index_site.h"
#include "layout_version.h"

namespace fs = std::filesystem;

namespace {

const fs::path BEFORE = fs::path(OVELYN_UPDATE_PACKAGES) / "before";
const fs::path AFTER = fs::path(OVELYN_UPDATE_PACKAGES) / "after";
const fs::path MANY = fs::path(OVELYN_UPDATE_PACKAGES) / "many";
const char* const FOLDERS[] = {"RPMS.i586", "RPMS.x86_64", "SRPMS.base"};
const char* const ARCHS[] = {"i586", "x86_64"};
const char* const DATABASES[] = {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                                 "devel-i586-files.db", "devel-x86_64-files.db"};

// The files of `folder` of each package directory whose names start with `prefix`.
std::vector<fs::path> filesOf(const fs::path& repository, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const char* folder : FOLDERS)
        for (const auto& entry : fs::directory_iterator(repository / folder))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    return found;
}

// Copies the files of `from` starting with `prefix` into the same folders of `repository`.
void addFrom(const fs::path& from, const fs::path& repository, const std::string& prefix) {
    for (const fs::path& file : filesOf(from, prefix))
        fs::copy_file(file, repository / file.parent_path().filename() / file.filename(),
                      fs::copy_options::overwrite_existing);
}

// The changes of an upload: packages removed, added and replaced by newer builds; one file
// touched without change; the files of one build replaced by other content under the same names
// and modification times (only their size tells them apart); a source package removed with its
// binaries; and a second build of one name put beside the first.
void upload(const fs::path& repository) {
    fs::remove(repository / "RPMS.x86_64/alpha-doc-1.0-1.x86_64.rpm");
    for (const fs::path& file : filesOf(repository, "beta-1.0-1"))
        fs::remove(file);
    addFrom(AFTER, repository, "beta-1.1-1");
    addFrom(AFTER, repository, "eta-");
    fs::last_write_time(repository / "RPMS.i586/gamma-1.0-1.i586.rpm",
                        fs::file_time_type::clock::now());
    for (const fs::path& file : filesOf(repository, "delta-")) {
        const fs::file_time_type written = fs::last_write_time(file);
        const std::uintmax_t size = fs::file_size(file);
        fs::copy_file(AFTER / file.parent_path().filename() / file.filename(), file,
                      fs::copy_options::overwrite_existing);
        ASSERT_NE(fs::file_size(file), size) << file;
        fs::last_write_time(file, written);
    }
    for (const fs::path& file : filesOf(repository, "eps-"))
        fs::remove(file);
    addFrom(AFTER, repository, "zeta-1.0-2");
}

// The full-text tables of `db`.
std::vector<std::string> textIndexesOf(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_schema WHERE type = 'table' AND sql LIKE "
                       "'CREATE VIRTUAL TABLE % USING fts5(%'",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

// Every row of every table of `database`, by table, as text; not the tables in which a
// full-text table keeps its index, whose pages depend on how it was filled (the vocabulary
// tables, compared, show what it holds).
std::map<std::string, std::multiset<std::string>> tablesOf(const fs::path& database) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::set<std::string> ownTables;
    for (const std::string& index : textIndexesOf(db))
        for (const char* own : {"_data", "_idx", "_config", "_docsize", "_content"})
            ownTables.insert(index + own);
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!ownTables.count(name)) tables.push_back(name);
    }
    sqlite3_finalize(stmt);
    std::map<std::string, std::multiset<std::string>> rows;
    for (const std::string& table : tables) {
        EXPECT_EQ(
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &stmt, nullptr),
            SQLITE_OK)
            << table;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); i++) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
                row.append(bytes ? std::string(bytes, sqlite3_column_bytes(stmt, i)) : "NULL");
                row.push_back('\x1f');
            }
            rows[table].insert(row);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// The full-text tables of `database` that do not index exactly the rows of their content
// tables, with the library's words.
std::vector<std::string> textIndexesDisagreeingWithTheirRows(const fs::path& database) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    std::vector<std::string> disagreeing;
    for (const std::string& index : textIndexesOf(db)) {
        const std::string check =
            "INSERT INTO " + index + "(" + index + ", rank) VALUES ('integrity-check', 1)";
        if (sqlite3_exec(db, check.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            disagreeing.push_back(index + ": " + sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return disagreeing;
}

// The bytes of each database of the site, and the names in its directory.
std::map<std::string, std::string> databaseBytes(const IndexSite& site) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(site.repository()))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? readFile(entry.path()) : "";
    return files;
}

// The query strings of every page the two sites can show, each also as JSON: each binary
// package of each architecture, each source package, the latest builds, and each directory of
// the file browser.
std::vector<std::string> everyPage(const IndexSite& site) {
    std::vector<std::string> pages = {"query=$latest$devel"};
    for (const std::string& name :
         databaseRows(site, "devel-sources.db", "SELECT name FROM sources"))
        pages.push_back("repository=devel&package=" + name);
    for (const char* arch : ARCHS) {
        const std::string db = std::string("devel-") + arch;
        for (const std::string& name :
             databaseRows(site, (db + ".db").c_str(), "SELECT name FROM packages"))
            pages.push_back("repository=devel&package=" + name + "&arch=" + arch);
        // Each directory's path, from its name and those of the directories above it.
        for (const std::string& path : databaseRows(
                 site, (db + "-files.db").c_str(),
                 "WITH RECURSIVE up(id, path) AS (SELECT id, '/' || name FROM files "
                 "WHERE parent = -1 UNION ALL SELECT f.id, up.path || '/' || f.name FROM files f "
                 "JOIN up ON f.parent = up.id) SELECT path FROM up"))
            pages.push_back(std::string("repository=devel&arch=") + arch + "&path=" + path);
    }
    const std::size_t count = pages.size();
    for (std::size_t i = 0; i < count; i++)
        pages.push_back(pages[i] + "&format=json");
    return pages;
}

// A site indexed in full from the "before" packages (laid out by `start`), then changed by
// `upload` and updated, its dry run taken before; and a site indexed in full from a copy of its
// final tree (the files' times copied too).
struct UpdateAndFullRun {
    UpdateAndFullRun(void (*start)(const fs::path&), void (*upload)(const fs::path&),
                     const std::vector<std::string>& updateArguments = {"--update"})
        : updated(BEFORE) {
        start(updated.repository());
        first = updated.index();
        upload(updated.repository());
        const auto databasesBefore = databaseBytes(updated);
        dryRun = updated.index({"--update", "--dry-run"});
        dryRunWroteNothing = databaseBytes(updated) == databasesBefore;
        update = updated.index(updateArguments);
        full.emplace(updated.repository());
        for (const char* folder : FOLDERS)
            for (const auto& entry : fs::directory_iterator(updated.repository() / folder))
                fs::last_write_time(full->repository() / folder / entry.path().filename(),
                                    fs::last_write_time(entry.path()));
        fullRun = full->index();
    }

    void expectRunsSucceeded() const {
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(update.status, 0) << update.err;
        ASSERT_EQ(fullRun.status, 0) << fullRun.err;
    }

    void expectTablesOfTheFullRun() const {
        for (const char* name : DATABASES) {
            const auto expected = tablesOf(full->repository() / name);
            const auto found = tablesOf(updated.repository() / name);
            EXPECT_EQ(found.size(), expected.size()) << name;
            for (const auto& [table, rows] : expected)
                EXPECT_TRUE(found.count(table) && found.at(table) == rows) << name << " " << table;
            EXPECT_EQ(textIndexesDisagreeingWithTheirRows(updated.repository() / name),
                      std::vector<std::string>{})
                << name;
        }
    }

    void expectSpecFilesOfTheFullRun() const {
        std::map<std::string, std::string> expected, found;
        for (const auto& entry : fs::directory_iterator(full->repository() / "specs"))
            expected[entry.path().filename().string()] = readFile(entry.path());
        for (const auto& entry : fs::directory_iterator(updated.repository() / "specs"))
            found[entry.path().filename().string()] = readFile(entry.path());
        EXPECT_EQ(found, expected);
    }

    void expectPagesOfTheFullRun() const {
        const std::vector<std::string> pages = everyPage(*full);
        ASSERT_GT(pages.size(), 40u);
        for (const std::string& page : pages) {
            const CgiResult expected = full->page(page);
            const CgiResult found = updated.page(page);
            EXPECT_EQ(found.status, expected.status) << page;
            EXPECT_EQ(found.body, expected.body) << page;
        }
    }

    IndexSite updated;
    std::optional<IndexSite> full;
    ProgramResult first, dryRun, update, fullRun;
    bool dryRunWroteNothing = false;
};

void asBuilt(const fs::path&) {}

class AnUpdate : public testing::Test {
  protected:
    static void SetUpTestSuite() { run = new UpdateAndFullRun(asBuilt, upload); }
    static void TearDownTestSuite() { delete run; }
    void SetUp() override { run->expectRunsSucceeded(); }

    static inline UpdateAndFullRun* run = nullptr;
};

TEST_F(AnUpdate, EveryTableHoldsTheRowsOfAFullRun) {
    run->expectTablesOfTheFullRun();
    // The changes are there: the newer builds, the replaced content, no removed package.
    EXPECT_EQ(databaseRows(run->updated, "devel-x86_64.db",
                           "SELECT name, version, release, description FROM packages"),
              (std::set<std::string>{
                  "alpha 1.0 1 The first letter.", "beta 1.1 1 The second letter, newer.",
                  "delta 1.0 1 The fourth letter, rebuilt under the same name "
                  "with more to say.",
                  "eta 1.0 1 The seventh letter.", "gamma 1.0 1 The third letter.",
                  "zeta 1.0 2 The sixth letter, built again."}));
}

TEST_F(AnUpdate, SpecFilesAreThoseOfAFullRun) {
    run->expectSpecFilesOfTheFullRun();
    EXPECT_FALSE(fs::exists(run->updated.repository() / "specs/eps.spec"))
        << "the spec file of a package that left";
}

TEST_F(AnUpdate, EveryPageAndJsonReplyIsThatOfAFullRun) {
    run->expectPagesOfTheFullRun();
}

TEST_F(AnUpdate, ReadsOnlyWhatChangedAndDryRunSaysSoWritingNothing) {
    // The dry run ran on the uploaded tree before the update: it names the files to read (new,
    // touched, replaced) and to drop, and counts the rest as reused.
    const ProgramResult& dryRun = run->dryRun;
    EXPECT_EQ(dryRun.status, 0) << dryRun.err;
    EXPECT_TRUE(run->dryRunWroteNothing);
    EXPECT_EQ(dryRun.out, "devel sources: 4 to read, 3 to reuse, 2 to drop\n"
                          "  read beta-1.1-1.src.rpm\n"
                          "  read delta-1.0-1.src.rpm\n"
                          "  read eta-1.0-1.src.rpm\n"
                          "  read zeta-1.0-2.src.rpm\n"
                          "  drop beta-1.0-1.src.rpm\n"
                          "  drop eps-1.0-1.src.rpm\n"
                          "devel i586: 5 to read, 3 to reuse, 3 to drop\n"
                          "  read beta-1.1-1.i586.rpm\n"
                          "  read delta-1.0-1.i586.rpm\n"
                          "  read eta-1.0-1.i586.rpm\n"
                          "  read gamma-1.0-1.i586.rpm\n"
                          "  read zeta-1.0-2.i586.rpm\n"
                          "  drop beta-1.0-1.i586.rpm\n"
                          "  drop eps-1.0-1.i586.rpm\n"
                          "  drop eps-doc-1.0-1.i586.rpm\n"
                          "devel x86_64: 4 to read, 3 to reuse, 4 to drop\n"
                          "  read beta-1.1-1.x86_64.rpm\n"
                          "  read delta-1.0-1.x86_64.rpm\n"
                          "  read eta-1.0-1.x86_64.rpm\n"
                          "  read zeta-1.0-2.x86_64.rpm\n"
                          "  drop alpha-doc-1.0-1.x86_64.rpm\n"
                          "  drop beta-1.0-1.x86_64.rpm\n"
                          "  drop eps-1.0-1.x86_64.rpm\n"
                          "  drop eps-doc-1.0-1.x86_64.rpm\n"
                          "devel: every row would be written and compared: the build held in "
                          "beta-1.0-1.src.rpm changes\n");
    // The update said no fallback, and left the older zeta out beside the newer one.
    const ProgramResult& update = run->update;
    EXPECT_EQ(update.err.find("a full run instead"), std::string::npos) << update.err;
    EXPECT_NE(update.err.find("zeta-1.0-1.x86_64.rpm: older than zeta-1.0-2.x86_64.rpm"),
              std::string::npos)
        << update.err;
}

// The tree the kept-builds update starts from: beta 1.1-1 in place of 1.0-1, and zeta 1.0-2
// beside zeta 1.0-1.
void newerBetaAndTwoZetas(const fs::path& repository) {
    for (const fs::path& file : filesOf(repository, "beta-1.0-1"))
        fs::remove(file);
    addFrom(AFTER, repository, "beta-1.1-1");
    addFrom(AFTER, repository, "zeta-1.0-2");
}

// An upload that changes no build the lists hold: gamma's files touched (the update reads them
// to see their bytes unchanged), beta's older build put back beside the newer one, zeta's older
// build removed.
void uploadKeepingBuilds(const fs::path& repository) {
    for (const fs::path& file : filesOf(repository, "gamma-"))
        fs::last_write_time(file, fs::file_time_type::clock::now());
    addFrom(BEFORE, repository, "beta-1.0-1");
    for (const fs::path& file : filesOf(repository, "zeta-1.0-1"))
        fs::remove(file);
}

class AnUpdateKeepingBuilds : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        run = new UpdateAndFullRun(newerBetaAndTwoZetas, uploadKeepingBuilds);
    }
    static void TearDownTestSuite() { delete run; }
    void SetUp() override { run->expectRunsSucceeded(); }

    static inline UpdateAndFullRun* run = nullptr;
};

TEST_F(AnUpdateKeepingBuilds, ChangesOnlyTheRecordsOfPackageFiles) {
    EXPECT_TRUE(run->dryRunWroteNothing);
    EXPECT_TRUE(run->dryRun.out.ends_with(
        "devel: builds kept: only the records of package files would change\n"))
        << run->dryRun.out;
    EXPECT_EQ(run->update.out, "devel: 8 i586 and 8 x86_64 binary and 6 source packages written "
                               "(builds kept: only the records of package files changed)\n");
    EXPECT_EQ(databaseRows(run->updated, "devel-i586.db",
                           "SELECT file FROM package_files WHERE name IN ('beta', 'zeta')"),
              (std::set<std::string>{"beta-1.0-1.i586.rpm", "beta-1.1-1.i586.rpm",
                                     "zeta-1.0-2.i586.rpm"}));
}

TEST_F(AnUpdateKeepingBuilds, GivesTheRowsSpecFilesAndPagesOfAFullRun) {
    run->expectTablesOfTheFullRun();
    run->expectSpecFilesOfTheFullRun();
    run->expectPagesOfTheFullRun();
}

// A build held whose file was touched or written again: the update reads it, and takes the
// path that writes every row when its bytes changed, keeping the builds only when they did not.
TEST(UpdateOfAHeldBuild, KeepsItOnlyWhereItsBytesAreTheSame) {
    const struct {
        const char* label;
        void (*change)(const fs::path& repository);
        bool kept;
    } cases[] = {
        {"touched",
         [](const fs::path& r) {
             for (const fs::path& file : filesOf(r, "delta-"))
                 fs::last_write_time(file, fs::file_time_type::clock::now());
         },
         true},
        {"written again with other bytes",
         [](const fs::path& r) {
             for (const fs::path& file : filesOf(r, "delta-"))
                 fs::copy_file(AFTER / file.parent_path().filename() / file.filename(), file,
                               fs::copy_options::overwrite_existing);
         },
         false},
        {"a byte more after its header",
         [](const fs::path& r) {
             for (const fs::path& file : filesOf(r, "delta-"))
                 std::ofstream(file, std::ios::binary | std::ios::app) << '\n';
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IndexSite site(BEFORE);
        ASSERT_EQ(site.index().status, 0);
        const char* const checksum = "SELECT sha256 FROM packages WHERE name = 'delta'";
        const std::set<std::string> before = databaseRows(site, "devel-i586.db", checksum);
        c.change(site.repository());
        const ProgramResult update = site.index({"--update"});
        ASSERT_EQ(update.status, 0) << update.err;
        EXPECT_EQ(update.out.find("(builds kept") != std::string::npos, c.kept) << update.out;
        EXPECT_EQ(databaseRows(site, "devel-i586.db", checksum) == before, c.kept);
    }
}

TEST(UpdateReads, NoFileItRecordedUnchanged) {
    const IndexSite site(BEFORE);
    ASSERT_EQ(site.index().status, 0);
    // alpha's binary package keeps its size and time but no longer holds a package: an update
    // that opened it would leave it out as unreadable.
    const fs::path alpha = site.repository() / "RPMS.x86_64/alpha-1.0-1.x86_64.rpm";
    const fs::file_time_type written = fs::last_write_time(alpha);
    const std::string garbage(fs::file_size(alpha), 'x');
    std::ofstream(alpha, std::ios::binary | std::ios::trunc) << garbage;
    fs::last_write_time(alpha, written);

    const ProgramResult update = site.index({"--update"});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_EQ(update.err.find("unable to read header"), std::string::npos) << update.err;
    EXPECT_EQ(
        databaseRows(site, "devel-x86_64.db", "SELECT name FROM packages WHERE name = 'alpha'"),
        std::set<std::string>{"alpha"});
}

// A file-list database that cannot be changed in place is written afresh by the update, with
// the rows a full run gives it.
TEST(UpdateWritesAfresh, AFileListDatabaseItCannotChange) {
    const IndexSite site(BEFORE);
    ASSERT_EQ(site.index().status, 0);
    const fs::path files = site.repository() / "devel-i586-files.db";
    const auto written = tablesOf(files);
    std::ofstream(files, std::ios::trunc) << "no database\n";

    const ProgramResult update = site.index({"--update"});
    ASSERT_EQ(update.status, 0) << update.err;
    EXPECT_NE(update.err.find("Warning: devel: written afresh: cannot read "), std::string::npos)
        << update.err;
    EXPECT_EQ(update.err.find("a full run instead"), std::string::npos) << update.err;
    EXPECT_EQ(tablesOf(files), written);
}

// An update of a file-list database whose rows mostly change (omega's 12,000 files all move to
// other ids) foresees it from the tree and fills the file afresh, with the rows of a full run.
TEST(UpdateWritesAfresh, AFileListDatabaseWithMostRowsChanged) {
    const UpdateAndFullRun run([](const fs::path& r) { addFrom(MANY, r, "omega-"); }, upload,
                               {"--update", "--verbose"});
    run.expectRunsSucceeded();
    EXPECT_NE(run.update.err.find("devel-i586-files.db written afresh: most rows of files would "
                                  "change"),
              std::string::npos)
        << run.update.err;
    run.expectTablesOfTheFullRun();
    EXPECT_EQ(databaseRows(run.updated, "devel-i586-files.db",
                           "SELECT count(*) FROM packages_files_rel WHERE name = 'omega'"),
              std::set<std::string>{"12003"});
}

// The databases of a repository number its source packages and packagers by themselves: the
// same whether it is written alone or after another repository (whose sources the model counts
// first), so that an update of one repository, or one after which another kept its builds,
// finds the rows of a full run unmoved.
TEST(RepositoryNumbers, AreTheSameWrittenAloneOrAfterAnother) {
    const IndexSite site(BEFORE);
    const fs::path stableSources = site.repository() / "SRPMS.stable";
    fs::create_directories(stableSources);
    for (const char* package : {"gamma-1.0-1.src.rpm", "zeta-1.0-1.src.rpm"})
        fs::copy_file(site.repository() / "SRPMS.base" / package, stableSources / package);
    std::ofstream(site.config(), std::ios::app)
        << "\n[stable]\nREPOSITORY_DIR = " << site.repository().string()
        << "/\nREPOSITORY_SOURCE_DIR = " << stableSources.string() << "/\n";
    ASSERT_EQ(site.index().status, 0);
    const char* const stable[] = {"stable-sources.db", "stable-i586.db", "stable-x86_64.db"};
    std::map<std::string, std::map<std::string, std::multiset<std::string>>> afterDevel;
    for (const char* name : stable)
        afterDevel[name] = tablesOf(site.repository() / name);
    ASSERT_FALSE(afterDevel["stable-sources.db"]["sources"].empty());

    const ProgramResult alone = site.index({"stable"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    for (const char* name : stable)
        EXPECT_EQ(tablesOf(site.repository() / name), afterDevel[name]) << name;
}

// Databases that cannot serve an update: each gives a full run, said in one line.
TEST(UpdateFallsBack, ToAFullRunSayingWhy) {
    const struct {
        const char* label;
        void (*spoil)(const fs::path& repository);
        const char* reason;
    } cases[] = {
        {"missing", [](const fs::path& r) { fs::remove(r / "devel-i586.db"); }, "no database "},
        {"unmarked",
         [](const fs::path& r) {
             sqlite3* db = nullptr;
             sqlite3_open((r / "devel-sources.db").c_str(), &db);
             sqlite3_exec(db, "PRAGMA application_id = 0", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "devel-sources.db was not written by ovelyn-index"},
        {"older layout",
         [](const fs::path& r) {
             sqlite3* db = nullptr;
             sqlite3_open((r / "devel-x86_64.db").c_str(), &db);
             sqlite3_exec(db, "DROP TABLE package_files", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "devel-x86_64.db is of an older layout"},
        {"search index of the layout before",
         [](const fs::path& r) {
             sqlite3* db = nullptr;
             sqlite3_open((r / "devel-sources.db").c_str(), &db);
             const std::string before =
                 "PRAGMA user_version = " + std::to_string(SCHEMA_LAYOUT_VERSION - 1);
             sqlite3_exec(db, before.c_str(), nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "devel-sources.db is of an older layout"},
        {"no checksums",
         [](const fs::path& r) {
             sqlite3* db = nullptr;
             sqlite3_open((r / "devel-sources.db").c_str(), &db);
             sqlite3_exec(db, "ALTER TABLE sources DROP COLUMN sha256", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "devel-sources.db is of an older layout"},
        {"unreadable",
         [](const fs::path& r) { std::ofstream(r / "devel-sources.db") << "no database\n"; },
         "cannot read "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IndexSite site(BEFORE);
        ASSERT_EQ(site.index().status, 0);
        c.spoil(site.repository());
        const ProgramResult update = site.index({"--update"});
        EXPECT_EQ(update.status, 0) << update.err;
        const auto line = update.err.find("Warning: devel: a full run instead of an update: ");
        ASSERT_NE(line, std::string::npos) << update.err;
        EXPECT_NE(update.err.find(c.reason, line), std::string::npos) << update.err;
        EXPECT_EQ(update.err.find("a full run instead", line + 20), std::string::npos);
        EXPECT_EQ(update.out, "devel: 8 i586 and 8 x86_64 binary and 6 source packages written\n");
        // The full run recorded the files again: the next update reuses them.
        EXPECT_EQ(site.index({"--update"}).err.find("a full run instead"), std::string::npos);
    }
}

} // namespace
