// Several builds of one package name in one directory (tests/fixtures/builds): ovelyn-index keeps
// the newest of each name that reads, whatever the files are called, and names every file it
// leaves out together with the one it kept.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "database.h"
#include "index_site.h"

namespace {

// The lines of `text` that contain `part`.
std::set<std::string> linesWith(const std::string& text, const std::string& part) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.insert(line);
    return lines;
}

class NewestBuilds : public IndexedOnce<NewestBuilds> {
  public:
    static std::filesystem::path packages() { return OVELYN_BUILDS_PACKAGES; }
    static void prepare(IndexSite&) {}
};

TEST_F(NewestBuilds, OneBuildOfEachNameIsWrittenTheNewest) {
    // The epoch decides before the version (five 1:0.9-1), the build time between equal builds
    // (rebuilt), the file name between copies of one build (hello); a name built for two
    // architectures keeps both (multi).
    EXPECT_EQ(databaseRows(*site, "devel-sources.db",
                           "SELECT name, epoch, version, release, filename FROM sources"),
              (std::set<std::string>{
                  "five 1 0.9 1 five-0.9-1.src.rpm", "hello 0 2.0 1 hello-2.0-1-signed.src.rpm",
                  "multi 0 1.0 1 multi-1.0-1.src.rpm", "rebuilt 0 1.0 1 rebuilt-1.0-1-2.src.rpm"}));
    // Each binary package with the file of its source package.
    std::set<std::string> binaries;
    for (const std::string& row :
         databaseRows(*site, "devel-x86_64.db",
                      "SELECT id_source, name, version, release, filename FROM packages")) {
        const std::string id = row.substr(0, row.find(' '));
        const std::set<std::string> source = databaseRows(
            *site, "devel-sources.db", ("SELECT filename FROM sources WHERE id = " + id).c_str());
        binaries.insert(row.substr(id.size() + 1) + " " +
                        (source.empty() ? "(none)" : *source.begin()));
    }
    EXPECT_EQ(binaries, (std::set<std::string>{
                            "five 0.9 1 five-0.9-1.x86_64.rpm five-0.9-1.src.rpm",
                            "hello 2.0 1 hello-2.0-1.x86_64-signed.rpm hello-2.0-1-signed.src.rpm",
                            "multi 1.0 1 multi-1.0-1.i686.rpm multi-1.0-1.src.rpm",
                            "multi 1.0 1 multi-1.0-1.x86_64.rpm multi-1.0-1.src.rpm",
                            "rebuilt 1.0 1 rebuilt-1.0-1.x86_64-2.rpm rebuilt-1.0-1-2.src.rpm"}));
}

TEST_F(NewestBuilds, EveryFileLeftOutIsNamedOnceWithTheFileKept) {
    const std::set<std::string> expected = {
        "Warning: five-1.0-1.src.rpm: older than five-0.9-1.src.rpm (skipped)",
        "Warning: five-1.0-2.src.rpm: older than five-0.9-1.src.rpm (skipped)",
        "Warning: five-1.0-10.src.rpm: older than five-0.9-1.src.rpm (skipped)",
        "Warning: five-1.0-10-rebuilt.src.rpm: older than five-0.9-1.src.rpm (skipped)",
        "Warning: hello-1.0-1.src.rpm: older than hello-2.0-1-signed.src.rpm (skipped)",
        "Warning: hello-1.5-3.src.rpm: older than hello-2.0-1-signed.src.rpm (skipped)",
        "Warning: hello-2.0-1.src.rpm: same build as hello-2.0-1-signed.src.rpm (skipped)",
        "Warning: rebuilt-1.0-1.src.rpm: older than rebuilt-1.0-1-2.src.rpm (skipped)",
        "Warning: five-1.0-1.x86_64.rpm: older than five-0.9-1.x86_64.rpm (skipped)",
        "Warning: five-1.0-2.x86_64.rpm: older than five-0.9-1.x86_64.rpm (skipped)",
        "Warning: five-1.0-10.x86_64.rpm: older than five-0.9-1.x86_64.rpm (skipped)",
        "Warning: five-1.0-10.x86_64-rebuilt.rpm: older than five-0.9-1.x86_64.rpm (skipped)",
        "Warning: hello-1.0-1.x86_64.rpm: older than hello-2.0-1.x86_64-signed.rpm (skipped)",
        "Warning: hello-1.5-3.x86_64.rpm: older than hello-2.0-1.x86_64-signed.rpm (skipped)",
        "Warning: hello-2.0-1.x86_64.rpm: same build as hello-2.0-1.x86_64-signed.rpm (skipped)",
        "Warning: rebuilt-1.0-1.x86_64.rpm: older than rebuilt-1.0-1.x86_64-2.rpm (skipped)",
    };
    EXPECT_EQ(linesWith(indexed.err, "(skipped)"), expected) << indexed.err;
    for (const std::string& line : expected) {
        const auto first = indexed.err.find(line + "\n");
        EXPECT_EQ(indexed.err.find(line + "\n", first + 1), std::string::npos) << line;
    }
    // The newest hello is damaged: it is said so, and the next build is read in its place.
    EXPECT_EQ(linesWith(indexed.err, "unable to read header").size(), 2u) << indexed.err;
    for (const char* damaged : {"hello-3.0-1.src.rpm", "hello-3.0-1.x86_64.rpm"})
        EXPECT_NE(indexed.err.find(std::string("Warning: ") + damaged +
                                   ": unable to read header (Header SHA"),
                  std::string::npos)
            << indexed.err;
    EXPECT_EQ(indexed.out, "devel: 0 i586 and 5 x86_64 binary and 4 source packages written; "
                           "skipped: 2 unreadable, 14 older builds, 2 copies of builds\n");
}

TEST_F(NewestBuilds, PagesShowOnlyTheKeptBuild) {
    const CgiResult source = site->page("repository=devel&package=hello&format=json");
    ASSERT_EQ(source.status, 0) << source.err;
    EXPECT_NE(source.body.find("\"version\":\"2.0\""), std::string::npos) << source.body;
    for (const char* older : {"\"1.0\"", "\"1.5\""})
        EXPECT_EQ(source.body.find(older), std::string::npos) << older << "\n" << source.body;

    // The file browser: the directory of hello holds the file of the kept build alone, shipped by
    // one package.
    EXPECT_EQ(databaseRows(*site, "devel-x86_64-files.db",
                           "SELECT f.name, r.name, r.version, r.release FROM files f "
                           "JOIN packages_files_rel r ON r.id_file = f.id "
                           "WHERE f.parent = (SELECT id FROM files WHERE name = 'hello')"),
              (std::set<std::string>{"build-2.0-1 hello 2.0 1"}));
}

} // namespace
