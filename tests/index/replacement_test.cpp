// Rewriting a repository that is being served: killed runs, a full disk, an unreadable
// directory and a second run at the same time all leave the previous databases complete and
// readable, and no temporary file behind once a run has finished.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "file_contents.h"
#include "generations.h"
#include "index_site.h"

namespace fs = std::filesystem;

namespace {

const char* const DATABASES[] = {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                                 "devel-i586-files.db", "devel-x86_64-files.db"};

// The bytes of each database of the site.
std::map<std::string, std::string> snapshot(const IndexSite& site) {
    std::map<std::string, std::string> files;
    for (const char* name : DATABASES)
        files[name] = readFile(site.repository() / name);
    return files;
}

std::vector<fs::path> temporaryFiles(const IndexSite& site) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(site.repository()))
        if (entry.path().string().ends_with(".new")) found.push_back(entry.path());
    return found;
}

// Whether the files `names` all carry one generation.
bool ofOneRun(const std::map<std::string, long long>& generations,
              std::initializer_list<const char*> names) {
    std::set<long long> seen;
    for (const char* name : names)
        seen.insert(generations.at(name));
    return seen.size() == 1;
}

// Every database opens read-only and passes the integrity check. Where the files a page reads
// are all of one run of the writer, the CGI answers the package and source pages of rtbare
// (which every state of the tests holds) in full; where a run was killed between two of their
// renames, the page says that the databases cannot be read, and shows nothing of either run.
// The writer renames its files in the order they are done, so a page may well read only files
// of one run while the repository holds files of two.
void expectCompleteAndReadable(const IndexSite& site) {
    std::map<std::string, long long> generations; // by file name
    for (const char* name : DATABASES) {
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((site.repository() / name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK)
            << name;
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") << name;
        sqlite3_finalize(check);
        sqlite3_stmt* version = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &version, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
        generations[name] = sqlite3_column_int64(version, 0) & GENERATION_BITS;
        sqlite3_finalize(version);
        sqlite3_close(db);
    }
    const std::string unreadable = "<p>The package databases cannot be read just now.";
    const CgiResult binary = site.page("repository=devel&package=rtbare&arch=i586");
    // The binary page's versions grid reads the binary database of every architecture too.
    const bool binaryOfOneRun = ofOneRun(generations, {"devel-sources.db", "devel-i586.db",
                                                       "devel-x86_64.db", "devel-i586-files.db"});
    EXPECT_NE(binary.body.find(binaryOfOneRun ? "Files list:<br><table><tr>" : unreadable),
              std::string::npos)
        << binary.body;
    EXPECT_TRUE(isWellFormedXml(binary.body));
    const CgiResult source = site.page("repository=devel&package=rtbare");
    const bool sourceOfOneRun =
        ofOneRun(generations, {"devel-sources.db", "devel-i586.db", "devel-x86_64.db"});
    EXPECT_NE(source.body.find(sourceOfOneRun ? "Built packages: <a " : unreadable),
              std::string::npos)
        << source.body;
}

// After a failed run: the databases are byte for byte those of `before`, complete and readable,
// and no temporary file is left.
void expectPreviousFilesKept(const IndexSite& site,
                             const std::map<std::string, std::string>& before) {
    EXPECT_EQ(snapshot(site), before) << "a database was replaced";
    EXPECT_EQ(temporaryFiles(site), std::vector<fs::path>{});
    expectCompleteAndReadable(site);
}

// Takes rtextra out of the repository, so that the next run writes other databases.
void removeRtextra(const IndexSite& site) {
    for (const auto& entry : fs::recursive_directory_iterator(site.repository()))
        if (entry.path().filename().string().starts_with("rtextra-")) fs::remove(entry.path());
}

// The tests that hold for a full run and for an update alike, with the arguments of each.
class EveryRun : public testing::TestWithParam<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(IndexReplacement, EveryRun,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--update"}),
                         [](const testing::TestParamInfo<std::vector<std::string>>& info) {
                             return info.param.empty() ? "FullRun" : "Update";
                         });

TEST_P(EveryRun, AKilledRewriteLeavesTheDatabasesCompleteAndReadable) {
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    removeRtextra(site);
    int killedRunning = 0;
    for (const int delayMs : {0, 2, 4, 6, 8, 10, 13, 16, 20, 25, 30, 40, 60}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        RunningProgram run(site.indexCommand(GetParam()), site.dir(), indexEnvironment());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(run.pid(), SIGKILL);
        if (run.wait().status == 128 + SIGKILL) killedRunning++;
        expectCompleteAndReadable(site);
    }
    EXPECT_GT(killedRunning, 3) << "too few runs were killed before they ended";

    const ProgramResult finished = site.index(GetParam());
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(temporaryFiles(site), std::vector<fs::path>{}) << "left by the killed runs";
    EXPECT_EQ(site.page("repository=devel&package=rtextra&arch=i586").body.find("rtextra - "),
              std::string::npos);
}

TEST(IndexReplacement, AnUnreadableDirectoryFailsAndKeepsThePreviousFiles) {
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    const auto before = snapshot(site);
    removeRtextra(site);
    fs::remove_all(site.repository() / "RPMS.x86_64");
    std::ofstream(site.repository() / "RPMS.x86_64") << "not a directory\n";

    const ProgramResult result = site.index();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Error: devel: cannot read the packages in " +
                              site.repository().string() + "/RPMS.x86_64/"),
              std::string::npos)
        << result.err;
    expectPreviousFilesKept(site, before);
}

TEST(IndexReplacement, ARepositoryWithoutSourcePackagesStillGetsItsDatabases) {
    const IndexSite site;
    fs::remove_all(site.repository() / "SRPMS.base");
    const ProgramResult result = site.index();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Warning: devel: no source package directory " +
                              site.repository().string() + "//SRPMS.base/"),
              std::string::npos)
        << result.err;
    for (const char* name : DATABASES)
        EXPECT_TRUE(fs::is_regular_file(site.repository() / name)) << name;
    // The model leaves out binary packages without their source package, and says so.
    EXPECT_NE(result.err.find("rtcore(i586,devel): missing SRPM rtcore-2.4-3; skipping."),
              std::string::npos)
        << result.err;
}

TEST(IndexReplacement, SpecFilesThatDifferFromTheirSourcePackageAreReplaced) {
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    const fs::path spec = site.repository() / "specs/rtcore-doc.spec";
    const std::string written = readFile(spec);
    EXPECT_EQ(written,
              readFile(fs::path(OVELYN_SOURCE_DIR) / "tests/fixtures/index/specs/rtcore.spec"));
    std::ofstream(spec) << "stale\n";
    ASSERT_EQ(site.index().status, 0);
    EXPECT_EQ(readFile(spec), written);
}

// A small tmpfs mounted on a directory for the test's lifetime; mounted() is false where the
// test may not mount (not root, no mount permission in a container).
class SmallFileSystem {
  public:
    SmallFileSystem(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at);
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// Fills the file system of `dir` up to about `leave` bytes with one file.
void fillUp(const fs::path& dir, std::size_t leave) {
    const fs::space_info space = fs::space(dir);
    std::ofstream filler(dir / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (std::size_t written = 0; written + leave + block.size() < space.available;
         written += block.size())
        filler << block;
}

TEST(IndexReplacement, AFullDiskFailsClearlyAndKeepsThePreviousFiles) {
    const IndexSite site;
    const fs::path small = site.dir() / "small";
    const SmallFileSystem fileSystem(small, "4m");
    if (!fileSystem.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    // The repository moves onto the small file system; the configuration follows it.
    fs::copy(site.repository(), small / "repo", fs::copy_options::recursive);
    fs::remove_all(site.repository());
    fs::create_directory_symlink(small / "repo", site.repository());
    ASSERT_EQ(site.index().status, 0);
    const auto before = snapshot(site);
    fillUp(small, 16 * 1024);

    const ProgramResult result = site.index();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("database or disk is full"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Error: devel: cannot write " + site.repository().string()),
              std::string::npos)
        << result.err;
    expectPreviousFilesKept(site, before);
}

TEST_P(EveryRun, ASecondRunWaitsForTheFirst) {
    const IndexSite site;
    // The test holds the repository's lock as a running ovelyn-index would.
    const fs::path lockFile = site.repository() / "devel.lock";
    const int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    RunningProgram second(site.indexCommand(GetParam()), site.dir(), indexEnvironment());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(site.repository() / "devel-sources.db")) << "written without the lock";
    close(held);
    const ProgramResult result = second.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Warning: devel: another ovelyn-index is writing this repository (" +
                              lockFile.string() + "); waiting"),
              std::string::npos)
        << result.err;
    expectCompleteAndReadable(site);
}

} // namespace
