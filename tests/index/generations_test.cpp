// The files of two runs of ovelyn-index never meet in one reply. Every run stamps the files it
// writes for a repository with one generation of its own; a set that holds a file of an earlier
// run (a run killed between two renames, a copy renamed file by file) gives a 503 to programs
// and no data of the other run on the page. The two runs differ by rtbare, the first source
// package: without it, the source package ids of rtcore and rtextra move down by one, so that a
// binary package database of one run names other source packages in the other run's file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <set>

#include "generations.h"
#include "index_site.h"

namespace fs = std::filesystem;

namespace {

const char* const DATABASES[] = {"devel-sources.db", "devel-i586.db", "devel-x86_64.db",
                                 "devel-i586-files.db", "devel-x86_64-files.db"};

const char* const RTCORE_PAGE = "repository=devel&package=rtcore&arch=i586";
const char* const RTCORE_JSON = "repository=devel&package=rtcore&arch=i586&format=json";

// The generation stamp in the header of `file`, as the library reads its field.
int stampOf(const fs::path& file) {
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pragma = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &pragma, nullptr) == SQLITE_OK &&
            sqlite3_step(pragma) == SQLITE_ROW)
            version = sqlite3_column_int(pragma, 0) & GENERATION_BITS;
        sqlite3_finalize(pragma);
    }
    sqlite3_close(db);
    return version;
}

// The stamps of the site's databases; one value when they agree.
std::set<int> stamps(const IndexSite& site) {
    std::set<int> found;
    for (const char* name : DATABASES)
        found.insert(stampOf(site.repository() / name));
    return found;
}

void removeRtbare(const IndexSite& site) {
    for (const auto& entry : fs::recursive_directory_iterator(site.repository()))
        if (entry.path().filename().string().starts_with("rtbare-")) fs::remove(entry.path());
}

// The source package the binary package page names under "Source package:"; none when it shows
// no such line.
std::optional<std::string> shownSourcePackage(const std::string& page) {
    const std::string line = "Source package: <a href=#reply "
                             "onclick='ovelyn_request(\"repository=devel&package=";
    const auto at = page.find(line);
    if (at == std::string::npos) return std::nullopt;
    const auto name = at + line.size();
    return page.substr(name, page.find('"', name) - name);
}

// The status of a reply for programs: that of its Status line, else 200.
int replyStatus(const CgiResult& reply) {
    const auto at = reply.header.find("Status: ");
    return at == std::string::npos ? 200 : std::stoi(reply.header.substr(at + 8));
}

// The site as a first run wrote it with every package, the databases of that run kept aside in
// "<dir>/first/", then rewritten by a second run without rtbare.
class IndexGenerations : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(site.index().status, 0);
        fs::create_directories(first());
        for (const char* name : DATABASES)
            fs::copy_file(site.repository() / name, first() / name);
        removeRtbare(site);
        ASSERT_EQ(site.index().status, 0);
    }
    fs::path first() const { return site.dir() / "first"; }

    IndexSite site;
};

TEST_F(IndexGenerations, EveryFileOfARunCarriesTheStampOfThatRun) {
    const std::set<int> second = stamps(site);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(*second.begin(), 0);
    std::set<int> firstStamps;
    for (const char* name : DATABASES)
        firstStamps.insert(stampOf(first() / name));
    ASSERT_EQ(firstStamps.size(), 1u);
    EXPECT_NE(*firstStamps.begin(), 0);
    EXPECT_NE(*firstStamps.begin(), *second.begin());
}

// One file of the first run put back among those of the second, as a run killed between two
// renames leaves them or as a copy shows them between two of its renames.
TEST_F(IndexGenerations, AFileOfTheEarlierRunAmongTheNewOnesGivesNoMixedReply) {
    struct Case {
        const char* oldFile;
        const char* what;
    };
    const Case cases[] = {
        {"devel-sources.db", "the sources of the first run: rtcore's id names rtbare there"},
        {"devel-i586.db", "the binary packages of the first run, the file opened first: rtcore's "
                          "id names rtextra among the new sources"},
        {"devel-i586-files.db", "the file list of the first run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path current = site.repository() / c.oldFile;
        const fs::path kept = site.dir() / "kept.db";
        fs::copy_file(current, kept, fs::copy_options::overwrite_existing);
        fs::copy_file(first() / c.oldFile, current, fs::copy_options::overwrite_existing);

        const CgiResult json = site.page(RTCORE_JSON);
        EXPECT_EQ(replyStatus(json), 503) << json.out;
        EXPECT_NE(json.header.find("Retry-After: "), std::string::npos) << json.header;
        EXPECT_NE(json.err.find("ERROR: database files of two runs of the writer: "),
                  std::string::npos)
            << json.err;
        const CgiResult page = site.page(RTCORE_PAGE);
        EXPECT_EQ(shownSourcePackage(page.body).value_or("rtcore"), "rtcore") << page.body;
        EXPECT_EQ(page.body.find("rtbare.example.org"), std::string::npos) << page.body;
        EXPECT_NE(page.body.find("The package databases cannot be read just now."),
                  std::string::npos)
            << page.body;
        EXPECT_TRUE(isWellFormedXml(page.body));

        fs::rename(kept, current);
    }
}

TEST_F(IndexGenerations, ACompletedRunAfterAKilledOneAnswersNormally) {
    fs::copy_file(first() / "devel-sources.db", site.repository() / "devel-sources.db",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(replyStatus(site.page(RTCORE_JSON)), 503);

    ASSERT_EQ(site.index().status, 0);
    const CgiResult json = site.page(RTCORE_JSON);
    EXPECT_EQ(replyStatus(json), 200) << json.out;
    EXPECT_NE(json.body.find("\"source_package\":\"rtcore\""), std::string::npos) << json.body;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(shownSourcePackage(site.page(RTCORE_PAGE).body), "rtcore");
}

} // namespace
