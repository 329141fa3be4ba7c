// Whole requests for the special queries over the "special" fixture: the latest builds of a
// repository with two parents (newer, equal and older builds, a package in both parents, a port
// needed, dates around the start of the year, latest changes), a repository without parents,
// the empty answers, the plain reply, other "$" queries as searches, long and hostile texts.
#include "build_settings.h"
#include "cgi_runner.h"
#include "fixture.h"
#include "page_reply.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// 00:00:00 UTC on 1 January of the current year (the CGI runs with TZ=UTC).
std::time_t startOfYearUtc() {
    // The result is derived from today's date, so the expected rows stay right in whichever year
    // the tests run.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Clearing the time and setting day 1 of month 0 keeps only the year from the current time.
    utc.tm_sec = utc.tm_min = utc.tm_hour = 0;
    utc.tm_mday = 1;
    utc.tm_mon = 0;
    // timegm reads the fields as UTC. mktime would apply the local time zone of the test process
    // and could shift the boundary by hours.
    return timegm(&utc);
}

std::string previousYear() {
    // One second before the year starts is 23:59:59 on 31 December of the year before, so its year
    // is the one wanted. tm_year counts from 1900: a value of 124 gives "2024".
    const std::time_t lastSecond = startOfYearUtc() - 1;
    std::tm utc{};
    gmtime_r(&lastSecond, &utc);
    return std::to_string(utc.tm_year + 1900);
}

// The tooltip is inserted unchanged, so callers pass it already escaped. Its line breaks are real
// newlines inside the title attribute.
std::string updateIcon(const std::string& tooltip) {
    return "<img class=\"ovelynimg14\" src=\"/images/pkgup.png\" title=\"" + tooltip +
           "\" width=\"14\" height=\"14\">&nbsp;";
}

// The icon of a row that has no build to compare with in a parent. It has no title attribute,
// because there is nothing to explain in a tooltip.
const std::string kPlainIcon =
    "<img class=\"ovelynimg14\" src=\"/images/pkg.png\" width=\"14\" height=\"14\">&nbsp;";

// `site` is only the scheme and host of the package's address, without its path. For a package
// without an address it is empty, and the image address then ends right after the favicon prefix.
std::string dated(const std::string& date, const std::string& site) {
    return date + " <img class=\"ovelynimg12\" src=\"" OVELYN_FAVICON_URL + site +
           "\" width=\"12\" height=\"12\">&nbsp;";
}

// `name` goes into the address and `shownName` into the visible text. They differ when the name
// holds special characters, which are percent-encoded in the address and HTML-escaped in the text.
std::string link(const std::string& repository, const std::string& name, const std::string& summary,
                 const std::string& shownName, const std::string& versionRelease) {
    return "<b><a href='/cgi-bin/ovelyn?repository=" + repository + "&package=" + name +
           "&searchbox=true' style=\"color:black\" target='ovelyn' title=\"" + summary + "\">" +
           shownName + "</a></b> " + versionRelease;
}

// For names that need no encoding, so that the same text serves in both places.
std::string link(const std::string& repository, const std::string& name, const std::string& summary,
                 const std::string& versionRelease) {
    return link(repository, name, summary, name, versionRelease);
}

// Unlike the other icons it is not followed by &nbsp;, since it stands last in a row, after the
// version.
std::string warningIcon(const std::string& tooltip) {
    return "<img class=\"ovelynimg14\" src=\"/images/warning-icon.png\" title=\"" + tooltip +
           "\" width=\"14\" height=\"14\">";
}

// The answer when no list can be made: no queryreply and no title, unlike an enveloped page that
// merely has an empty body.
const std::string kEmptyReply = "<ovelyn></ovelyn>\n";

// The five rows of devel, newest build first.
std::string develRows() {
    // Each row shows one outcome of the comparison. newer has 2.0-1 against 1.9-1 and gets no
    // warning. older has 1.0-1 against 0.9-1 but is still the older one, because the epoch is
    // compared before the version: 0:1.0-1 is below 1:0.9-1. same is equal to its parent's build.
    // both is in two parents, and the row names orvale3's 1.0-2, not orvale2's 1.0-1. plain is in
    // neither, so it has no tooltip at all.
    return updateIcon("Updates newer(orvale3,1.9-1)\n"
                      "\nPackages for: i586(1) x86_64(1) \n"
                      "\nLatest changes:"
                      "\nTue Nov 14 2023 - Tilda Marrow (2.0-1)\n- update to 2.0"
                      "\nSat Jul 22 2023 - Ben Quarry (1.9-2)\n- fix build\n") +
           dated("01/01", "https://newer.example") + link("devel", "newer", "Newer tool", "2.0-1") +
           "<br>" +

           updateIcon("Updates older(orvale3,0.9-1)\n"
                      "\nPackages for: i586(1) x86_64(1) \n"
                      "\nLatest changes:"
                      "\nMon Aug 08 2022 - Tilda Marrow (1.0-1)\n- first package\n") +
           dated(previousYear() + "/12/31", "http://older.example") +
           link("devel", "older", "Older tool", "1.0-1") +
           warningIcon(
               "Has older version than upstream package in orvale3 (0:1.0-1 &lt;= 1:0.9-1)\n") +
           "<br>" +

           updateIcon("Updates same(orvale2,1.0-1)\n"
                      "\nPackages for: i586(1) x86_64(1) \n"
                      "\nLatest changes:\n") +
           dated("2022/04/15", "") + link("devel", "same", "Same tool", "1.0-1") +
           warningIcon("Has same version as upstream package in orvale2") + "<br>" +

           updateIcon("Updates both(orvale3,1.0-2)\n"
                      "\nPackages for: i586(1) \n"
                      "\nLatest changes:"
                      "\nMon Dec 20 2021 - Ben Quarry (1.0-3)\n- rebuild\n") +
           dated("2021/12/20", "https://both.example") +
           link("devel", "both", "In both parents", "1.0-3") +
           warningIcon("Needs port to x86_64\n") + "<br>" +

           kPlainIcon + dated("2021/08/26", "") + link("devel", "plain", "Only here", "0.1-1") +
           "<br>";
}

class LatestBuilds : public ::testing::Test {
  protected:
    // The way a date is shown depends on the current year, so two build times cannot be fixed in
    // the fixture and are set here before each test.
    void SetUp() override {
        buildFixture("special", dir);
        const std::time_t yearStart = startOfYearUtc();
        // The two times lie on either side of the boundary. newer, built in the year's first
        // second, shows the short "01/01"; older, built one second earlier, shows its year as
        // well, as in "2024/12/31".
        runSql(dir, "devel-sources.db",
               "UPDATE sources SET buildtime=" + std::to_string(yearStart) +
                   " WHERE name='newer'; UPDATE sources SET buildtime=" +
                   std::to_string(yearStart - 1) + " WHERE name='older';");
    }

    // Suits only enveloped replies, because it requires well-formed XML. The plain reply is a
    // series of rows without a root element, so its test calls runCgi directly.
    CgiResult get(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        EXPECT_TRUE(isWellFormedXml(reply.body)) << reply.body;
        return reply;
    }

    TempDir dir;
};

TEST_F(LatestBuilds, ComparesWithBothParentsCountsBuildsAndDatesByYear) {
    const CgiResult reply = get("query=$latest$devel");
    EXPECT_EQ(reply.header, "Content-Type: text/xml;charset=utf-8");
    EXPECT_EQ(reply.body, xmlPage(develRows(), "Latest builds"));
    EXPECT_EQ(reply.err, "");
}

TEST_F(LatestBuilds, RepositoryWithoutParentsShowsPlainIcons) {
    EXPECT_EQ(get("query=$latest$orvale2").body,
              xmlPage(kPlainIcon + dated("2021/05/03", "") +
                          link("orvale2", "same", "Same tool", "1.0-1") + "<br>" + kPlainIcon +
                          dated("2021/01/07", "https://both.example") +
                          link("orvale2", "both", "In both parents", "1.0-1") + "<br>",
                      "Latest builds"));
}

TEST_F(LatestBuilds, PlainReplyHoldsOnlyTheRows) {
    const CgiResult reply = runCgi(dir.path(), "query=$latest$devel&replyplain=true");
    EXPECT_EQ(reply.status, 0) << reply.err;
    EXPECT_EQ(reply.header, "Content-Type: text/html;charset=utf-8");
    EXPECT_EQ(reply.body, develRows());
}

// A tag that names no repository gets the sentence and the way back to the search form; a
// repository whose database does not open, nothing.
TEST_F(LatestBuilds, UnknownTagSaysSoAndUnopenableDatabaseAnswersNothing) {
    const auto unknown = [](const std::string& tag) {
        return "<ovelyn><queryreply><![CDATA[<p class=\"ovelyn-not-found\">Unknown repository: " +
               tag +
               ". <a href=#reply onclick='ovelyn_request(\"\")'>Back to the search form</a></p>"
               "]]></queryreply><title><![CDATA[Latest builds :: Orvale]]></title></ovelyn>\n";
    };
    EXPECT_EQ(get("query=$latest$nosuch").body, unknown("nosuch"));
    EXPECT_EQ(get("query=$latest$").body, unknown(""));
    EXPECT_EQ(get("query=$latest$devel2").body, unknown("devel2"));
    EXPECT_EQ(get("query=$latest$%3Cb%3E%22").body, unknown("&lt;b&gt;&quot;"));

    const CgiResult missing = get("query=$latest$missing");
    EXPECT_EQ(missing.body, kEmptyReply);
    // Opened once for the page, so reported once.
    EXPECT_EQ(missing.err, "ERROR: unable to open sqlite3 db " +
                               (dir.path() / "missing-sources.db").string() + "\n");
}

TEST_F(LatestBuilds, MissingParentDatabaseLeavesThatParentOut) {
    // SetUp has already written to the databases by now, so removing this file affects only the
    // request that follows.
    std::filesystem::remove(dir.path() / "orvale3-sources.db");
    const CgiResult reply = get("query=$latest$devel");
    // newer is carried by orvale3 only: no longer an update.
    EXPECT_NE(reply.body.find(kPlainIcon + dated("01/01", "https://newer.example")),
              std::string::npos)
        << reply.body;
    // both is still an update without orvale3, but is now compared with the other parent that has
    // it: orvale2's 1.0-1 takes the place of orvale3's 1.0-2.
    EXPECT_NE(reply.body.find(updateIcon("Updates both(orvale2,1.0-1)\n"
                                         "\nPackages for: i586(1) \n"
                                         "\nLatest changes:"
                                         "\nMon Dec 20 2021 - Ben Quarry (1.0-3)\n- rebuild\n")),
              std::string::npos)
        << reply.body;
    // Only the start of the message is compared; the text after the last colon gives the cause and
    // is left open.
    EXPECT_NE(reply.err.find("ERROR: unable to exec statement for ATTACH DATABASE '" +
                             (dir.path() / "orvale3-sources.db").string() +
                             "' as \"orvale3_sources\": "),
              std::string::npos)
        << reply.err;
}

// A parent's binary package database that is missing is tried once for the page, however many
// rows would count in it: one message, and the builds it would have counted are left out (both's
// x86_64 build, the only one upstream, so no port is asked for).
TEST_F(LatestBuilds, MissingParentBinaryDatabaseIsReportedOnce) {
    std::filesystem::remove(dir.path() / "orvale2-x86_64.db");
    const CgiResult reply = get("query=$latest$devel");
    EXPECT_EQ(reply.err.rfind("ERROR: unable to exec statement for ATTACH DATABASE '" +
                                  (dir.path() / "orvale2-x86_64.db").string() +
                                  "' as \"orvale2_x86_64\": ",
                              0),
              0u)
        << reply.err;
    EXPECT_EQ(std::count(reply.err.begin(), reply.err.end(), '\n'), 1) << reply.err;
    std::string rows = develRows();
    const std::string port = warningIcon("Needs port to x86_64\n");
    rows.erase(rows.find(port), port.size());
    EXPECT_EQ(reply.body, xmlPage(rows, "Latest builds"));
}

// Past the library's limit of ten files attached to one connection, the page reads its files on
// connections of their own. They are reached in order: the parents' source package databases
// (four here: two empty parents follow orvale2 and orvale3 in the chain), devel's binary ones
// (five architectures: the added ones are copies of i586), then the parents' binary ones, so
// orvale2's x86_64 database comes eleventh. It is the only one upstream that builds "both" for
// x86_64: "both" still needs a port.
TEST_F(LatestBuilds, FilesBeyondTheAttachLimitAreReadToo) {
    for (const char* arch : {"armv7", "aarch64", "ppc64le"})
        std::filesystem::copy_file(dir.path() / "devel-i586.db",
                                   dir.path() / (std::string("devel-") + arch + ".db"));
    for (const char* file :
         {"extra1-sources.db", "extra1-i586.db", "extra2-sources.db", "extra2-i586.db"})
        writeDatabase(dir, file, "");
    writeConfiguration(dir, "[defaults]\nDISTRIBUTION_NAME=Orvale\n"
                            "URL_SEARCH_PREFIX=/cgi-bin/ovelyn\nURL_DIR=/images\n"
                            "[orvale2]\nREPOSITORY_DIR=@DIR@/\nARCHS=i586 x86_64\n"
                            "[orvale3]\nREPOSITORY_DIR=@DIR@/\nARCHS=i586 x86_64\n"
                            "[extra1]\nREPOSITORY_DIR=@DIR@/\nARCHS=i586\n"
                            "[extra2]\nREPOSITORY_DIR=@DIR@/\nARCHS=i586\n"
                            "[devel]\nREPOSITORY_DIR=@DIR@/\nPARENT=orvale2\nPARENT=orvale3\n"
                            "PARENT=extra1\nPARENT=extra2\n"
                            "ARCHS=i586 x86_64 armv7 aarch64 ppc64le\n");
    const CgiResult reply = get("query=$latest$devel");
    EXPECT_EQ(reply.err, "");
    std::string rows = develRows();
    for (const std::string counts : {"i586(1) x86_64(1) \n", "i586(1) \n"}) {
        const std::string line = "Packages for: " + counts;
        for (auto at = rows.find(line); at != std::string::npos; at = rows.find(line, at + 1))
            rows.insert(at + line.size() - 1, "armv7(1) aarch64(1) ppc64le(1) ");
    }
    EXPECT_EQ(reply.body, xmlPage(rows, "Latest builds"));
}

// Only "$latest$" starts the list of builds. Any other text with a dollar sign is an ordinary
// search, and the sign stays part of the searched text, as the title shows.
TEST_F(LatestBuilds, OtherDollarQueryIsSearchedUnchanged) {
    const CgiResult reply = get("query=$foo");
    EXPECT_NE(reply.body.find("<querystatus><![CDATA[1 result(s) found."), std::string::npos)
        << reply.body;
    EXPECT_NE(reply.body.find("<title><![CDATA[Search results for '$foo' :: Orvale]]></title>"),
              std::string::npos)
        << reply.body;
}

TEST_F(LatestBuilds, TooltipIsCutAt4095Bytes) {
    // hex() writes two digits per byte, so 2500 zero bytes give 5000 zeros, each then replaced by
    // x. With "- " in front the entry has 5002 bytes, more than the limit by itself.
    runSql(dir, "devel-sources.db",
           "UPDATE changelog SET text='- ' || replace(hex(zeroblob(2500)), '0', 'x') "
           "WHERE id_source=1 AND release='2.0-1';");
    const CgiResult reply = get("query=$latest$devel");
    const std::string head = "<img class=\"ovelynimg14\" src=\"/images/pkgup.png\" title=\"";
    // newer is the first row, so its icon must open the reply. This check is fatal because the
    // positions below are computed from the same match.
    ASSERT_EQ(reply.body.find(head), std::string("<ovelyn><queryreply><![CDATA[").size());
    const std::size_t from = reply.body.find(head) + head.size();
    // Quotes inside a tooltip are escaped, so the next raw quote is the one that closes the
    // attribute.
    const std::string tooltip = reply.body.substr(from, reply.body.find('"', from) - from);
    EXPECT_EQ(tooltip.size(), 4095u);
    EXPECT_EQ(tooltip.rfind("Updates newer(orvale3,1.9-1)\n\nPackages for: i586(1) x86_64(1) \n"
                            "\nLatest changes:\nTue Nov 14 2023 - Tilda Marrow (2.0-1)\n- xxx",
                            0),
              0u);
    // The cut falls inside the long run of x, so the last byte kept must be one of them.
    EXPECT_EQ(tooltip.back(), 'x');
}

TEST_F(LatestBuilds, HostileDatabaseTextIsEscaped) {
    runSql(dir, "devel-sources.db",
           "INSERT INTO packagers (id, name) VALUES (3, 'Mal \"<b>\"');"
           "INSERT INTO sources (id, name, epoch, version, release, summary, url, buildtime) "
           "VALUES (6, 'evil''\"<script>]]>', 0, '2', '1', "
           "']]></queryreply><script>''x''</script>', 'https://e\"''<>.example/path', 1);"
           "INSERT INTO changelog (id_source, id_packager, time, release, text) VALUES "
           "(6, 3, 1700000000, '2-1''', ']]><script>alert(\"x\")</script>''');");
    runSql(dir, "orvale3-sources.db",
           "INSERT INTO sources (id, name, epoch, version, release) VALUES "
           "(23, 'evil''\"<script>]]>', 1, '1]]>\"''', '1');");
    const CgiResult reply = get("query=$latest$devel");
    const std::string hostileRow =
        updateIcon("Updates evil&#39;&quot;&lt;script&gt;]]&gt;(orvale3,1]]&gt;&quot;&#39;-1)\n"
                   "\nPackages for: \n"
                   "\nLatest changes:"
                   "\nTue Nov 14 2023 - Mal &quot;&lt;b&gt;&quot; (2-1&#39;)\n"
                   "]]&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&#39;\n") +
        dated("1970/01/01", "https://e&quot;&#39;&lt;&gt;.example") +
        link("devel", "evil%27%22%3cscript%3e%5d%5d%3e",
             "]]&gt;&lt;/queryreply&gt;&lt;script&gt;&#39;x&#39;&lt;/script&gt;",
             "evil'&quot;&lt;script&gt;]]&gt;", "2-1") +
        warningIcon("Has older version than upstream package in orvale3 "
                    "(0:2-1 &lt;= 1:1]]&gt;&quot;&#39;-1)\n") +
        "<br>";
    EXPECT_EQ(reply.body,
              "<ovelyn><queryreply><![CDATA[" + develRows() + hostileRow +
                  "]]></queryreply><title><![CDATA[Latest builds :: Orvale]]></title></ovelyn>\n");
    EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
}

} // namespace
