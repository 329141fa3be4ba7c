// Whole requests for the source package page over the "packages" fixture: every section in
// order, both reply modes, built packages per architecture, the early ends and hostile
// database text.
#include "build_settings.h"
#include "cgi_runner.h"
#include "fixture.h"
#include "page_markup.h"
#include "page_reply.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

// The leading space separates one link from the next, so calls can be joined with + straight after
// "Built packages:", which itself ends without a space.
std::string built(const std::string& repository, const std::string& name, const std::string& arch) {
    return " <a href=#reply onclick='ovelyn_request(\"repository=" + repository +
           "&package=" + name + "&arch=" + arch + "\")'>" + name + "(" + arch + ")</a>";
}

// The versions grid of a source package, after the line above it.
std::string grid(const std::string& rows) {
    // The line break in front belongs to the page between the built packages and the grid. It is
    // kept here so that each expected body gets it the same way.
    return "<br>" + versionsGrid(rows);
}

// A row whose x86_64 cell is empty; `mark` follows the i586 build's link.
std::string i586Row(const std::string& repository, const std::string& package,
                    const std::string& build, const std::string& mark = "") {
    // The link's query carries no arch, so it leads to the source page of the package. `mark`
    // lands inside the i586 cell, after the link, and the empty last argument is the x86_64 cell.
    return versionsRow(
        repository, pageLink("repository=" + repository + "&package=" + package, build) + mark, "");
}

// The body of the source package foo of devel, from the tag boxes to the changelog.
const std::string kFooBody =
    "<hr><br>"
    "<div style='display:inline;color:white;background-color:red'> Source </div>&nbsp;"
    "<div style='display:inline;color:black;background-color:yellow'> devel </div>&nbsp;"
    "<div style='display:inline;color:black;background-color:lightblue'>&nbspSystem/Libraries"
    "&nbsp;</div>&nbsp;<div style='display:inline;color:black;background-color:orange'>&nbspMIT"
    "&nbsp;</div>"
    "<br><br><h1><img class=\"ovelynimg16\" src=\"" OVELYN_FAVICON_URL "https://foo.example\" "
    "width=\"16\" height=\"16\">&nbsp;foo - The foo library and tools</h1>Version: 1.2-3<br>URL: "
    "<a href=\"https://foo.example/project/\" target=_new>https://foo.example/project/</a>"
    "<br>Size: 1.00 MB"
    "<br>Built packages:" +
    built("devel", "foo", "i586") + built("devel", "foo-devel", "i586") +
    built("devel", "foo-tools", "i586") + built("devel", "foo", "x86_64") +
    built("devel", "foo-devel", "x86_64") +
    // The cells link to foo's source page of each repository; devel-games carries a foo too.
    grid(versionsRow("devel",
                     pageLink("repository=devel&package=foo", "1.2-3") +
                         "<br><small>newer than orvale3</small>",
                     pageLink("repository=devel&package=foo", "1.2-3")) +
         i586Row("orvale3", "foo", "1.0-1") +
         i586Row("devel-games", "foo", "0.9-1", "<br><small>older than devel</small>")) +
    "<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>"
    "Foo does small things.<br>\nIt does them well.</div><br>"
    "<div style='display:inline;background-color:red'>&nbsp;<a "
    "href=\"http://download.orvale.example/devel//SRPMS.base/foo-1.2-3.src.rpm\" "
    "style=\"color:white\">Download</a>&nbsp;</div>"
    "<hr><br><b>Developers details:</b><br>Maintainer: <a href=#reply onclick='ovelyn_request(\"query=\\x2524maintainer\\x2524Tilda+Marrow&search_sources=true\")'>Tilda Marrow</a>"
    "<br>Build date: Tue Nov 14 2023"
    "<br><br>Source files: https://foo.example/foo-1.2.tar.gz foo-tools.conf"
    "<br><br>Patches: foo-1.2-fix-build.patch"
    "<br><br>Build requirements: gcc zlib-devel&gt;=1.2.11 make"
    "<br><br>Changelog:<br>"
    "Tue Nov 14 2023 - Tilda Marrow (1.2-3)<br><pre>- update to 1.2\n- split out foo-tools</pre>"
    "Tue Mar 28 2023 - Ben Quarry (1.0-1)<br><pre>- first package</pre>";

// `text` with `from` (which must occur in it) replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Just the first occurrence is replaced, so `from` must hold enough text around it to be
    // unique. A missing `from` is recorded as a failure and the text comes back unchanged; without
    // the check before the call, replace() would throw on npos.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// GoogleTest builds a new fixture object for each test, so each one works on its own directory. A
// test may therefore change or delete database files without touching what the others read.
class SourcePackagePage : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("packages", dir); }

    // Runs the program over the databases as they are at this moment, so any change to the files
    // has to come before the call. A wrong exit status is recorded together with the error text,
    // and the reply is still returned for the other checks.
    CgiResult request(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply;
    }

    TempDir dir;
};

TEST_F(SourcePackagePage, WritesEverySectionInOrderInTheXmlEnvelope) {
    const CgiResult reply = request("repository=devel&package=foo");
    EXPECT_EQ(reply.header, "Content-Type: text/xml;charset=utf-8");
    // Comparing the whole body, not fragments, also catches a section that is added, repeated or
    // out of order.
    EXPECT_EQ(reply.body, xmlPage(kFooBody, "foo - The foo library and tools"));
    EXPECT_TRUE(isWellFormedXml(reply.body));
    EXPECT_EQ(reply.err, "");
}

// Integer columns are read whole: a size of 5 GiB + 5 MiB, a build time and a changelog time
// after 2038 show as they are stored, and the rest of the page stays as it was.
TEST_F(SourcePackagePage, SizesAbove4GiBAndTimesAfter2038AreShownWhole) {
    // 5373952000 is 5 * 2^30 + 5 * 2^20. Cut to 32 bits it would be 1078984704 and show as 1.00
    // GB. Both times exceed 2147483647, so a signed 32-bit read would turn them negative, into
    // dates before 1970. The older changelog entry, 1.0-1, keeps its time.
    runSql(dir, "devel-sources.db",
           "UPDATE sources SET size = 5373952000, buildtime = 4102444800 WHERE id = 1;"
           "UPDATE changelog SET time = 4133980800 WHERE release = '1.2-3';");
    const CgiResult reply = request("repository=devel&package=foo");
    // The day Nov 14 2023 stands in the page twice, as build date and as changelog date. Each
    // replacement below includes the neighbouring words, since the bare date would match the build
    // date both times.
    std::string body = replaced(kFooBody, "Size: 1.00 MB", "Size: 5.00 GB");
    body = replaced(body, "Build date: Tue Nov 14 2023", "Build date: Fri Jan 01 2100");
    body = replaced(body, "Tue Nov 14 2023 - Tilda Marrow", "Sat Jan 01 2101 - Tilda Marrow");
    EXPECT_EQ(reply.body, xmlPage(body, "foo - The foo library and tools"));
    EXPECT_EQ(reply.err, "");
}

// Uses the same constant as the XML test, so the two modes cannot drift apart: the plain reply is
// exactly the body, with no envelope, title or final newline.
TEST_F(SourcePackagePage, PlainReplyHasTheSameBodyWithoutFrame) {
    const CgiResult reply = request("repository=devel&package=foo&replyplain=true");
    EXPECT_EQ(reply.header, "Content-Type: text/html;charset=utf-8");
    EXPECT_EQ(reply.body, kFooBody);
}

TEST_F(SourcePackagePage, ArchitectureWithoutDatabaseAddsNothingAndNoMessage) {
    // devel-games lists i586 and x86_64 but has no x86_64 database.
    const CgiResult reply = request("repository=devel-games&package=foogame");
    // The fragment runs without a gap from the size to the start of the description, so an extra
    // link or grid row for x86_64 would break the match. 781.25 KB is 800000 bytes divided by
    // 1024.
    EXPECT_NE(reply.body.find("<br>Size: 781.25 KB<br>Built packages:" +
                              built("devel-games", "foogame", "i586") +
                              grid(i586Row("devel-games", "foogame", "2.1-1")) + "<br><br><div"),
              std::string::npos)
        << reply.body;
    // Unlike a missing source database, which ends the page with an error line, a missing
    // architecture database is passed over silently.
    EXPECT_EQ(reply.err, "");
}

TEST_F(SourcePackagePage, EmptyListsKeepTheirLabelsAndAScriptAddressIsText) {
    // Plain mode is asked for so that the body ends with the page's own last text, which the check
    // of the ending below relies on.
    const std::string body = request("repository=devel&package=lonely&replyplain=true").body;
    // The address follows its label directly, with no link element between them. A size below 1 KB
    // shows as whole bytes, without decimals.
    EXPECT_NE(body.find("<br>URL: javascript:alert(1)<br>Size: 100 B<br>Built packages:" +
                        built("devel", "lonely", "i586") +
                        grid(i586Row("devel", "lonely", "0.1-1")) + "<br><br><div"),
              std::string::npos)
        << body;
    // An empty list leaves no space after its label, because the space comes with the first entry.
    EXPECT_NE(
        body.find("<br>Build date: Tue Mar 28 2023<br><br>Source files:<br><br>Patches:<br><br>"
                  "Build requirements:<br><br>Changelog:<br>"),
        std::string::npos)
        << body;
    EXPECT_TRUE(body.ends_with("<br><br>Changelog:<br>")) << body;
}

// One request that stops before the full page, with the database state that leads there and the
// exact output expected. An empty `stderrLine` means that nothing may be written to standard
// error.
struct EarlyEnd {
    const char* name;
    const char* query;
    const char* setupSql; // run on devel-sources.db first, or null
    bool removeSources;   // devel-sources.db is missing
    bool bareSources;     // devel-sources.db holds no table the page reads
    const char* body;
    const char* stderrLine; // @DIR@ stands for the fixture directory
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EarlyEnd. Without it, a failing case would be printed as raw bytes.
void PrintTo(const EarlyEnd& c, std::ostream* os) {
    *os << c.name;
}

class SourcePackageEarlyEnd : public SourcePackagePage,
                              public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(SourcePackageEarlyEnd, EndsWithTheFrameOfItsCase) {
    const EarlyEnd& c = GetParam();
    // The file is changed before the request, since the program reads it during the run. Each case
    // uses at most one of these three changes.
    if (c.setupSql) runSql(dir, "devel-sources.db", c.setupSql);
    if (c.removeSources) std::filesystem::remove(dir.path() / "devel-sources.db");
    if (c.bareSources) writeBareDatabase(dir, "devel-sources.db", "CREATE TABLE other (id);");
    const CgiResult reply = request(c.query);
    std::string expectedErr = c.stderrLine;
    // The temporary directory is known only at run time, so the table holds a marker of five
    // characters, and its one occurrence is replaced here.
    if (const auto at = expectedErr.find("@DIR@"); at != std::string::npos)
        expectedErr.replace(at, 5, dir.path().string());
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.err, expectedErr);
    EXPECT_TRUE(isWellFormedXml(reply.body));
}

// An empty reply element followed by a title. The unknown repository and the missing source
// database end without any title.
const char* const kNotFound = "<ovelyn><queryreply><![CDATA[]]></queryreply><title><![CDATA["
                              "Package not found :: Orvale]]></title></ovelyn>\n";

// Three different causes share the not-found page: a name that differs in case, a source row whose
// maintainer row is absent, and a lookup statement that does not prepare. None of them writes an
// error line. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourcePackageEarlyEnd,
    ::testing::Values(
        EarlyEnd{"UnknownRepository", "repository=nowhere&package=foo", nullptr, false, false,
                 "<ovelyn><queryreply><![CDATA[<p>Unknown repository: nowhere</p>]]>"
                 "</queryreply></ovelyn>\n",
                 ""},
        EarlyEnd{"SourceDatabaseMissing", "repository=devel&package=foo", nullptr, true, false,
                 "<ovelyn><queryreply><![CDATA[]]></queryreply></ovelyn>\n",
                 "ERROR: unable to open sqlite3 db @DIR@/devel-sources.db; aborting.\n"},
        EarlyEnd{"NameDiffersInCase", "repository=devel&package=FOO", nullptr, false, false,
                 kNotFound, ""},
        EarlyEnd{"MaintainerRowMissing", "repository=devel&package=orphan",
                 "INSERT INTO sources (id, name, id_packager) VALUES (50, 'orphan', 99);", false,
                 false, kNotFound, ""},
        EarlyEnd{"LookupDoesNotPrepare", "repository=devel&package=foo", nullptr, false, true,
                 kNotFound, ""}),
    [](const ::testing::TestParamInfo<EarlyEnd>& info) { return std::string(info.param.name); });

TEST(SourcePackageHostile, DatabaseTextIsEscapedAndTheReplyStaysWellFormed) {
    TempDir dir;
    buildFixture("packages-hostile", dir);
    // The escaping has to hold in both modes. Just the XML reply is parsed, as the plain one has
    // no envelope.
    for (const char* mode : {"", "&replyplain=true"}) {
        const CgiResult reply =
            runCgi(dir.path(), std::string("repository=devel&package=evil") + mode);
        EXPECT_EQ(reply.status, 0);
        if (*mode == '\0') {
            EXPECT_TRUE(isWellFormedXml(reply.body));
        }
        // Each CDATA end must belong to a CDATA start of the frame. A "]]>" from database text
        // would make the counts differ, in plain mode too.
        EXPECT_EQ(countOf(reply.body, "]]>"), countOf(reply.body, "<![CDATA[")) << reply.body;
        EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << reply.body;
        EXPECT_EQ(reply.body.find("href=\"javascript"), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("<pre>- fix ]]&gt; and &lt;script&gt;alert(&quot;log&quot;)"
                                  "&lt;/script&gt;\n- it's &quot;quoted&quot;</pre>"),
                  std::string::npos)
            << reply.body;
        // The capability name ends in "]]" and the relation after it starts with ">", so the two
        // are harmless apart but would form "]]>" when joined. Writing the sign as &gt; prevents
        // that.
        EXPECT_NE(reply.body.find("<br><br>Build requirements: " +
                                  pageLink("repository=devel&package=evil&arch=i586", "cap]]") +
                                  "&gt;=1]]&gt; &lt;script&gt;b&lt;/script&gt;<br>"),
                  std::string::npos)
            << reply.body;
        EXPECT_NE(reply.body.find("URL: javascript:alert('x')//&quot;]]&gt;<br>"),
                  std::string::npos)
            << reply.body;
        // The built package's name reaches a script string inside an attribute.
        EXPECT_EQ(reply.body.find("package=ev\"il"), std::string::npos) << reply.body;
    }
}

} // namespace
