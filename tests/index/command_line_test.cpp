// The command line of ovelyn-index: its options, its exit statuses and which repositories a run
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "index_site.h"

namespace fs = std::filesystem;

namespace {

// One run of the program and what it must give. A null piece leaves that stream unchecked, and a
// piece is searched for anywhere in the stream, so it can stop before text that varies: "no
// repository 'orvale9' in " leaves out what follows.
struct CommandCase {
    std::vector<std::string> arguments;
    int status;
    const char* out; // a piece of standard output, or null
    const char* err; // a piece of standard error, or null
};

// The cases share one site, which works because none of them may write a database; the check at
// the end of each pass holds them to that.
TEST(IndexCommandLine, OptionsAndUsageErrors) {
    const IndexSite site;
    const CommandCase cases[] = {
        {{"--help"},
         0,
         "Usage: ovelyn-index [--config FILE] [--jobs N] [--quiet | --verbose]\n"
         "                    [--update [--dry-run]] [TAG...]",
         nullptr},
        {{"--help"},
         0,
         "Exit status: 0 when every repository was written, files left out included",
         nullptr},
        {{"--version"}, 0, "ovelyn-index ", nullptr},
        {{"--frobnicate"}, 2, nullptr, "ovelyn-index: unknown option '--frobnicate'"},
        {{"--jobs", "0"}, 2, nullptr, "--jobs needs a number from 1 to 1024, not '0'"},
        {{"--jobs=many"}, 2, nullptr, "--jobs needs a number from 1 to 1024, not 'many'"},
        {{"--jobs"}, 2, nullptr, "--jobs needs a value"},
        {{"--verbose=yes"}, 2, nullptr, "--verbose takes no value"},
        {{"--quiet=yes"}, 2, nullptr, "--quiet takes no value"},
        {{"--quiet", "--verbose"}, 2, nullptr, "--quiet and --verbose exclude each other"},
        {{"--verbose", "--quiet"}, 2, nullptr, "--quiet and --verbose exclude each other"},
        {{"--dry-run"}, 2, nullptr, "ovelyn-index: --dry-run goes with --update"},
        {{"--update=yes"}, 2, nullptr, "--update takes no value"},
        {{"orvale9"}, 2, nullptr, "ovelyn-index: no repository 'orvale9' in "},
    };
    for (const CommandCase& c : cases) {
        const ProgramResult result = site.index(c.arguments);
        // The trace carries the first argument only, so the two "--help" cases look alike in a
        // failure message and are told apart by the expected text.
        SCOPED_TRACE(c.arguments[0]);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.out) {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        }
        if (c.err) {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        }
        // This holds for the cases with status 0 too: "--help" and "--version" end without
        // indexing.
        EXPECT_FALSE(fs::exists(site.repository() / "devel-sources.db")) << "written anyway";
    }
}

TEST(IndexCommandLine, AnUnreadableConfigurationFails) {
    const IndexSite site;
    // Started through runProgram so that the test gives the --config path itself. The expected
    // status is 1, while the usage errors above give 2.
    const ProgramResult result = runProgram(
        {OVELYN_INDEX, "--config", "/nonexistent/tarnwick.conf"}, site.dir(), indexEnvironment());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot read the configuration file /nonexistent/tarnwick.conf"),
              std::string::npos)
        << result.err;
}

// A second repository "extra" beside "devel" in the site's configuration, with packages of its
// own directory only.
void addRepository(const IndexSite& site, const std::string& tag, const std::string& parent) {
    const fs::path dir = site.dir() / tag;
    // Both directories must exist before the copies: fs::copy puts a file inside an existing
    // directory under its own name, but would otherwise create a file called "RPMS.i586".
    fs::create_directories(dir / "RPMS.i586");
    fs::create_directories(dir / "SRPMS.base");
    for (const auto& entry : fs::directory_iterator(site.repository() / "RPMS.i586"))
        if (entry.path().filename().string().starts_with("rtbare"))
            fs::copy(entry.path(), dir / "RPMS.i586");
    fs::copy(site.repository() / "SRPMS.base/rtbare-1-1.src.rpm", dir / "SRPMS.base");
    // Appending keeps the sections already there. The temporary stream closes at the end of the
    // statement, so the section is on disk before the program next reads the file.
    std::ofstream(site.config(), std::ios::app)
        << "\n[" << tag << "]\nPARENT = " << parent
        << "\nARCHS = i586\nREPOSITORY_DIR = " << dir.string() << "/\n";
}

TEST(IndexCommandLine, TagsSelectRepositoriesAndEachHoldsItsOwnPackages) {
    const IndexSite site;
    addRepository(site, "extra", "devel");

    ProgramResult result = site.index({"extra"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(site.dir() / "extra/extra-i586.db"));
    // This has to be checked before the run without tags further down, which writes the devel
    // databases as well.
    EXPECT_FALSE(fs::exists(site.repository() / "devel-i586.db")) << "devel was not asked for";

    // Its databases hold its own packages, not its parent's.
    EXPECT_EQ(site.page("repository=extra&package=rtcore&arch=i586").body.find("rtcore - "),
              std::string::npos);
    // The counterpart of the check above: a page that failed altogether would also lack "rtcore -
    // ", so a package that was copied must be found.
    EXPECT_NE(site.page("repository=extra&package=rtbare&arch=i586").body.find("rtbare - "),
              std::string::npos);

    result = site.index({"--jobs", "1", "--verbose"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(site.repository() / "devel-i586.db"));
    EXPECT_NE(result.err.find("DEBUG: getting header for "), std::string::npos)
        << "--verbose shows the model's debug messages";
    // Parents before children.
    EXPECT_LT(result.err.find("DEBUG: getting header for " + site.repository().string()),
              result.err.find("DEBUG: getting header for " + (site.dir() / "extra").string()));
}

TEST(IndexCommandLine, NotOnATerminalTheLogAndTheSummaryAreWritten) {
    const IndexSite site;
    const ProgramResult result = site.index();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("devel: ")) << result.out;
    // With "devel" as the only repository, the summary is a single line; a second newline would
    // mean other output had slipped in.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    // The RPM library's messages too carry the log's prefixes, one line each.
    std::istringstream lines(result.err);
    // A progress line such as "devel i586: 5 packages read in " has neither prefix and would fail
    // here.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("Warning: ") || line.starts_with("Error: ")) << line;
}

// Every row of the site's databases, as the sqlite3 shell dumps them.
std::string dumpDatabases(const IndexSite& site) {
    std::string rows;
    // The fixed order of the files lets the dumps of two runs be compared as plain strings.
    for (const char* name : {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                             "devel-i586-files.db", "devel-x86_64-files.db"})
        rows += runProgram({"sqlite3", (site.repository() / name).string(), ".dump"}, site.dir(),
                           indexEnvironment())
                    .out;
    return rows;
}

TEST(IndexCommandLine, OneJobAndManyJobsWriteTheSameDatabases) {
    const IndexSite site;
    ASSERT_EQ(site.index({"--jobs", "1"}).status, 0);
    // Taken before the second run, which writes to the same files.
    const std::string serial = dumpDatabases(site);
    ASSERT_EQ(site.index({"--jobs", "8"}).status, 0);
    EXPECT_EQ(dumpDatabases(site), serial);
    // Two empty dumps would compare equal, so one known row must be present. Its leading 1 shows
    // that row numbers are compared too, so packages stored in another order would make the dumps
    // differ.
    EXPECT_NE(serial.find("INSERT INTO packages VALUES(1,'rtbare'"), std::string::npos) << serial;
}

TEST(IndexCommandLine, OnATerminalEachPartEndsWithItsProgressLine) {
    const IndexSite site;
    std::string command;
    // script hands the command to a shell, so each word is quoted to keep its spaces; a word must
    // not contain a single quote itself.
    for (const std::string& word : site.indexCommand())
        command += "'" + word + "' ";
    // script(1) runs the command with a terminal as its standard error.
    const ProgramResult result =
        runProgram({"script", "-qec", command, "/dev/null"}, site.dir(), indexEnvironment());
    // The -e option makes script return the command's own status. What the command writes to the
    // terminal comes back on script's standard output, hence out and not err.
    ASSERT_EQ(result.status, 0) << result.out;
    // Each piece stops before the elapsed time, which changes from run to run.
    for (const char* line :
         {"devel sources: 3 packages read in ", "devel i586: 5 packages read in ",
          "devel x86_64: 4 packages read in "})
        EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

} // namespace
