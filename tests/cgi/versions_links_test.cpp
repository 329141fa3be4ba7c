// Whole requests for the versions grid and the dependency links of the package pages over the
// "links" fixture (the demo's three repositories, orvale3 without x86_64): the marks of each
// cell, missing databases, a package in one repository only, requirements with no provider,
// with several, from a parent and through the file list, and the same facts in JSON.
#include "cgi_runner.h"
#include "fixture.h"
#include "page_markup.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A cell's build of binary package `name`, linked to its page.
std::string build(const std::string& repository, const std::string& name, const std::string& arch,
                  const std::string& versionRelease) {
    return pageLink("repository=" + repository + "&package=" + name + "&arch=" + arch,
                    versionRelease);
}

std::string mark(const std::string& text) {
    return "<br><small>" + text + "</small>";
}

const std::string kNeedsPort = "<small>needs port</small>";

class VersionsAndLinks : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("links", dir); }

    CgiResult request(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query + "&replyplain=true");
        EXPECT_EQ(reply.status, 0) << reply.err;
        EXPECT_EQ(reply.err, "") << query;
        return reply;
    }

    std::string gridOf(const std::string& query) {
        const std::string body = request(query).body;
        const auto from = body.find("<table class=\"ovelynversions\">");
        if (from == std::string::npos) return "no grid in: " + body;
        return body.substr(from, body.find("</table>", from) + 8 - from);
    }

    void removeDatabase(const std::string& file) { std::filesystem::remove(dir.path() / file); }

    TempDir dir;
};

// Rows: the page's repository, then its parents in chain order. Each build is compared with the
// nearest parent that builds the package on its architecture (devel's bash with orvale3's, the
// same: no mark); devel's empty x86_64 cell needs a port, orvale2 building it there; orvale3 has
// no x86_64 and says nothing there.
TEST_F(VersionsAndLinks, GridMarksEachBuildAgainstItsNearestParent) {
    EXPECT_EQ(
        gridOf("repository=devel&package=bash&arch=i586"),
        versionsGrid(
            versionsRow("devel", build("devel", "bash", "i586", "5.2.15-2"), kNeedsPort) +
            versionsRow("orvale2", build("orvale2", "bash", "i586", "5.1.16-3"),
                        build("orvale2", "bash", "x86_64", "5.1.16-3")) +
            versionsRow("orvale3",
                        build("orvale3", "bash", "i586", "5.2.15-2") + mark("newer than orvale2"),
                        "")));
    // The same rows from a parent's page: its own first, then its parent, then the rest.
    EXPECT_EQ(
        gridOf("repository=orvale3&package=bash&arch=i586"),
        versionsGrid(
            versionsRow("orvale3",
                        build("orvale3", "bash", "i586", "5.2.15-2") + mark("newer than orvale2"),
                        "") +
            versionsRow("orvale2", build("orvale2", "bash", "i586", "5.1.16-3"),
                        build("orvale2", "bash", "x86_64", "5.1.16-3")) +
            versionsRow("devel", build("devel", "bash", "i586", "5.2.15-2"), kNeedsPort)));
}

struct GridCase {
    const char* name;
    std::vector<const char*> removed; // database files taken away first
    const char* query;
    std::string expected;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionsGridCases : public VersionsAndLinks,
                          public ::testing::WithParamInterface<GridCase> {};

TEST_P(VersionsGridCases, ShowsTheRowsAndMarksOfItsCase) {
    for (const char* file : GetParam().removed)
        removeDatabase(file);
    EXPECT_EQ(gridOf(GetParam().query), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionsGridCases,
    ::testing::Values(
        GridCase{"NewerAndOlder",
                 {},
                 "repository=devel&package=glibc&arch=i586",
                 versionsGrid(versionsRow("devel",
                                          build("devel", "glibc", "i586", "2.39-1") +
                                              mark("newer than orvale3"),
                                          build("devel", "glibc", "x86_64", "2.39-1") +
                                              mark("newer than orvale2")) +
                              versionsRow("orvale2", build("orvale2", "glibc", "i586", "2.36-4"),
                                          build("orvale2", "glibc", "x86_64", "2.36-4")) +
                              versionsRow("orvale3",
                                          build("orvale3", "glibc", "i586", "2.38-3") +
                                              mark("newer than orvale2"),
                                          ""))},
        // orvale3 does not carry nano: devel's is compared with orvale2's.
        GridCase{"ParentWithoutThePackageIsPassedOver",
                 {},
                 "repository=devel&package=nano&arch=i586",
                 versionsGrid(versionsRow("devel",
                                          build("devel", "nano", "i586", "6.0-1") +
                                              mark("older than orvale2"),
                                          kNeedsPort) +
                              versionsRow("orvale2", build("orvale2", "nano", "i586", "6.2-1"),
                                          build("orvale2", "nano", "x86_64", "6.2-1")))},
        GridCase{
            "OneRepositoryOnly",
            {},
            "repository=devel&package=tinyapp&arch=i586",
            versionsGrid(versionsRow("devel", build("devel", "tinyapp", "i586", "1.0-1"), ""))},
        // A missing database is an empty cell with no mark, and no message.
        GridCase{
            "MissingDatabaseIsAnEmptyCell",
            {"orvale2-i586.db", "devel-x86_64.db"},
            "repository=devel&package=nano&arch=i586",
            versionsGrid(versionsRow("devel", build("devel", "nano", "i586", "6.0-1"), "") +
                         versionsRow("orvale2", "", build("orvale2", "nano", "x86_64", "6.2-1")))},
        GridCase{
            "RepositoryWithoutDatabasesHasNoRow",
            {"orvale2-i586.db", "orvale2-x86_64.db"},
            "repository=devel&package=bash&arch=i586",
            versionsGrid(versionsRow("devel", build("devel", "bash", "i586", "5.2.15-2"), "") +
                         versionsRow("orvale3", build("orvale3", "bash", "i586", "5.2.15-2"), ""))},
        // The source page links each cell to the source package's page of the row's repository.
        GridCase{"SourcePageLinksTheSourcePages",
                 {},
                 "repository=devel&package=glibc",
                 versionsGrid(versionsRow("devel",
                                          pageLink("repository=devel&package=glibc", "2.39-1") +
                                              mark("newer than orvale3"),
                                          pageLink("repository=devel&package=glibc", "2.39-1") +
                                              mark("newer than orvale2")) +
                              versionsRow("orvale2",
                                          pageLink("repository=orvale2&package=glibc", "2.36-4"),
                                          pageLink("repository=orvale2&package=glibc", "2.36-4")) +
                              versionsRow("orvale3",
                                          pageLink("repository=orvale3&package=glibc", "2.38-3") +
                                              mark("newer than orvale2"),
                                          ""))}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// Requires in their order, each linked to its provider: in the page's repository (glibc), in the
// first parent in chain order that has one (libreadline.so.8: orvale2, though orvale3 has one
// too), through the file list (/bin/sh), the first of several with the rest behind the
// capability search (editor), and plain text for none (libnosuch.so.1).
TEST_F(VersionsAndLinks, RequirementsLinkToTheirProviders) {
    const std::string body = request("repository=devel&package=bash&arch=i586").body;
    EXPECT_NE(
        body.find(
            "<br><br>Requires: " + pageLink("repository=devel&package=bash&arch=i586", "/bin/sh") +
            " " + pageLink("repository=devel&package=nano&arch=i586", "editor") + " (" +
            pageLink("query=editor", "and 1 more") + ") " +
            pageLink("repository=devel&package=glibc&arch=i586", "glibc") +
            "&gt;=2.38 libnosuch.so.1 " +
            pageLink("repository=orvale2&package=readline&arch=i586", "libreadline.so.8") +
            "<br><br>Files list:"),
        std::string::npos)
        << body;
    EXPECT_NE(body.find("<br><br>Provides: " + pageLink("query=bash", "bash") + "=5.2.15-2"),
              std::string::npos)
        << body;
}

TEST_F(VersionsAndLinks, BuildRequirementsLinkToProvidersOfTheFirstArchitecture) {
    EXPECT_NE(request("repository=devel&package=bash")
                  .body.find("<br><br>Build requirements: " +
                             pageLink("repository=devel&package=glibc&arch=i586", "glibc") +
                             " nosuch-devel&gt;=1.0<br>"),
              std::string::npos);
}

TEST_F(VersionsAndLinks, JsonCarriesTheGridAndTheProviders) {
    const std::string body = request("repository=devel&package=bash&arch=i586&format=json").body;
    for (const std::string& member :
         {std::string(R"("versions":{"archs":["i586","x86_64"],"rows":[{"repository":"devel",)"
                      R"("cells":[{"arch":"i586","package":"bash","version":"5.2.15",)"
                      R"("release":"2","mark":null,"compared_with":null},{"arch":"x86_64",)"
                      R"("package":null,"version":null,"release":null,"mark":"needs_port",)"
                      R"("compared_with":null}]})"),
          std::string(R"({"name":"editor","sign":"","version":"","provider":{"name":"nano",)"
                      R"("repository":"devel","arch":"i586","more":1}})"),
          std::string(R"({"name":"libnosuch.so.1","sign":"","version":"","provider":null})"),
          std::string(R"({"name":"libreadline.so.8","sign":"","version":"","provider":)"
                      R"({"name":"readline","repository":"orvale2","arch":"i586","more":0}})")})
        EXPECT_NE(body.find(member), std::string::npos) << member << "\n" << body;
}

} // namespace
