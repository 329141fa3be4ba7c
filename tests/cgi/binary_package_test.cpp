// Whole requests for the binary package page over the "packages" fixture: every section in
// order, both reply modes, the cross-repository sections, the early ends, absent values and
// hostile database text.
#include "build_settings.h"
#include "cgi_runner.h"
#include "fixture.h"
#include "page_markup.h"
#include "page_reply.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

// The content type tells the two reply modes apart: XML for the envelope, HTML for a request with
// replyplain=true. The tests compare the header as a whole string, so an added header line would
// fail them too.
const std::string kXmlHeader = "Content-Type: text/xml;charset=utf-8";
const std::string kPlainHeader = "Content-Type: text/html;charset=utf-8";

// The leading space belongs to the link, so that lists of links are built by plain concatenation.
// Both arguments go in as they are: a caller with special characters passes them already escaped,
// for the script string in `args` and for HTML in `text`.
std::string link(const std::string& args, const std::string& text) {
    return " <a href=#reply onclick='ovelyn_request(\"" + args + "\")'>" + text + "</a>";
}

// The form used in the "Required in" and "Build required in" lists, where the script call is the
// address itself. Its href is in single quotes, which is why the tests can search for a
// double-quoted href="javascript to find an address taken from the database.
std::string jsLink(const std::string& args, const std::string& text) {
    return " <a href='javascript:ovelyn_request(\"" + args + "\")'>" + text + "</a>";
}

// Nothing is escaped here, so a path with special characters must be given as the page shows it.
// `mode` is the text form of the stored number: 33188 is octal 100644 and is expected as
// -rw-r--r--.
std::string fileRow(const std::string& user, const std::string& group, const std::string& mode,
                    const std::string& path) {
    return "<tr><td style=\"font-family:courier\">" + user +
           "</td><td style=\"font-family:courier\">" + group +
           "</td><td style=\"font-family:courier\">" + mode + "</td><td>" + path + "</td></tr>";
}

// A provided capability's link to its search.
std::string searchLink(const std::string& capability) {
    // The same text serves as query and as label, so this fits only capabilities that need no
    // escaping in either place, such as libfoo.so.1.
    return pageLink("query=" + capability, capability);
}

// The versions grid of foo: devel newer than its parent orvale3 on i586 (orvale3 has no x86_64
// database), devel-games older than its parent devel (no x86_64 database: an empty cell, no
// port asked for); devel-contrib does not carry foo.
const std::string kFooGrid =
    "<br>" +
    versionsGrid(
        versionsRow("devel",
                    pageLink("repository=devel&package=foo&arch=i586", "1.2-3") +
                        "<br><small>newer than orvale3</small>",
                    pageLink("repository=devel&package=foo&arch=x86_64", "1.2-3")) +
        versionsRow("orvale3", pageLink("repository=orvale3&package=foo&arch=i586", "1.0-1"), "") +
        versionsRow("devel-games",
                    pageLink("repository=devel-games&package=foo&arch=i586", "0.9-1") +
                        "<br><small>older than devel</small>",
                    ""));

// The body of foo (devel, i586), from the tag boxes to the end of the file list.
const std::string kFooI586Body =
    "<hr><br>"
    "<div style='display:inline;color:white;background-color:green'> i586 </div>&nbsp;"
    "<div style='display:inline;color:black;background-color:yellow'> devel </div>&nbsp;"
    "<div style='display:inline;color:black;background-color:lightblue'>&nbspSystem/Libraries"
    "&nbsp;</div>&nbsp;<div style='display:inline;color:black;background-color:orange'>&nbspMIT"
    "&nbsp;</div>"
    "<br><br><h1><img class=\"ovelynimg16\" src=\"" OVELYN_FAVICON_URL "https://foo.example\" "
    "width=\"16\" height=\"16\">&nbsp;foo - The foo library</h1>Version: 1.2-3<br>URL: "
    "<a href=\"https://foo.example/project/\" target=_new>https://foo.example/project/</a>"
    "<br>Size: 200.00 KB"
    "<br>Related packages:" +
    link("repository=devel&package=foo-devel&arch=i586", "foo-devel(i586)") +
    link("repository=devel&package=foo-tools&arch=i586", "foo-tools(i586)") + kFooGrid +
    "<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>"
    "Foo does small things.<br>\nIt does them well.</div><br>"
    "<div style='display:inline;background-color:green'>&nbsp;<a "
    "href=\"http://download.orvale.example/devel//RPMS.i586/foo-1.2-3.i586.rpm\" "
    "style=\"color:white\">Download</a>&nbsp;</div>"
    "<hr><br><b>Developers details:</b><br>Source package:" +
    link("repository=devel&package=foo", "foo") +
    "<br>Specfile: <a href=\"http://show.orvale.example/devel//specs/foo.spec\" "
    "target=_blank>foo.spec</a>"
    "<br>Maintainer: <a href=#reply onclick='ovelyn_request(\"query=\\x2524maintainer\\x2524Tilda+Marrow&search_sources=true\")'>Tilda Marrow</a><br>Build date: Tue Nov 14 2023"
    "<br><br>Obsoletes: libfoo1&lt;=1.0 foo-old"
    "<br><br>Provides: " +
    searchLink("foo") + "=1.2-3 " + searchLink("libfoo.so.1") + "<br><br>Requires: libc.so.6 " +
    pageLink("repository=devel&package=foo&arch=i586", "libfoo.so.1") +
    "<br><br>Required in devel by:" + jsLink("repository=devel&package=bar&arch=i586", "bar") +
    "(requires foo&gt;=1)" + jsLink("repository=devel&package=foo-devel&arch=i586", "foo-devel") +
    "(requires foo=1.2-3)" + jsLink("repository=devel&package=foo-tools&arch=i586", "foo-tools") +
    "<br><br>Required in devel-contrib by:" +
    jsLink("repository=devel-contrib&package=foo-gui&arch=i586", "foo-gui") +
    "(requires foo&gt;=1.0)"
    "<br><br>Required in devel-games by:" +
    jsLink("repository=devel-games&package=foogame&arch=i586", "foogame") +
    "(requires foo&gt;0.5)" +
    "<br><br>Build required in devel by:" + jsLink("repository=devel&package=bar", "bar") +
    "(requires foo=1.2)"
    "<br><br>Build required in devel-contrib by:" +
    jsLink("repository=devel-contrib&package=foo-gui", "foo-gui") +
    jsLink("repository=devel-contrib&package=foo-gui", "foo-gui") +
    "<br><br>Build required in devel-games by:" +
    jsLink("repository=devel-games&package=foogame", "foogame") + "(requires foo&gt;=1.1)" +
    "<br><br>Files list:<br><table>" +
    fileRow("root", "root", "lrwxrwxrwx", "/usr/lib/libfoo.so.1") +
    fileRow("root", "root", "-rwxr-xr-x", "/usr/lib/libfoo.so.1.2") +
    fileRow("root", "root", "drwxr-xr-x", "/usr/share/doc/foo") +
    fileRow("foo", "wheel", "-rw-r--r--", "/usr/share/doc/foo/README") + "</table>";

// `text` with `from` (which must occur in it) replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. The expectation matters when the expected body is
    // edited: without it, a `from` that no longer occurs would leave the text unchanged and the
    // failure would appear later as an unexplained difference. The check before replace() avoids
    // the exception it throws for a position past the end.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// GoogleTest makes a new object of this class for each test, so each one gets its own directory
// and its own build of the fixture. That is why the tests may change rows, delete databases or
// rewrite the configuration without undoing it.
class BinaryPackagePage : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("packages", dir); }

    // The exit status is checked here for every request, including those where a database is
    // missing or locked: such errors are expected on standard error and in the body, not in the
    // status. A failure shows what the program wrote to standard error, and the test goes on.
    CgiResult request(const std::string& query) {
        CgiResult reply = runCgi(dir.path(), query);
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply;
    }

    // Drops the header and standard error, so a test that cares about reported errors has to use
    // request().
    std::string bodyOf(const std::string& query) { return request(query).body; }

    TempDir dir;
};

// The comparison covers the whole body, so any change of the markup, the order of sections or the
// fixture shows here first. The empty standard error also matters: the versions grid has empty
// x86_64 cells for repositories without that database, and these must not be reported.
TEST_F(BinaryPackagePage, WritesEverySectionInOrderInTheXmlEnvelope) {
    const CgiResult reply = request("repository=devel&package=foo&arch=i586");
    EXPECT_EQ(reply.header, kXmlHeader);
    EXPECT_EQ(reply.body, xmlPage(kFooI586Body, "foo - The foo library"));
    EXPECT_TRUE(isWellFormedXml(reply.body));
    EXPECT_EQ(reply.err, "");
}

// A name from a database is percent-encoded in the links (and '%' written as \x25 for the
// script string), so that following the link asks for that name and for nothing else.
TEST_F(BinaryPackagePage, NamesInLinksKeepTheLinksKeys) {
    // The row has the same source id as foo, which puts it among foo's related packages. Written
    // raw into a link, the name would end at '&', add a second repository key and lose the rest
    // after '#'.
    runSql(dir, "devel-i586.db",
           "INSERT INTO packages (id, name, version, release, summary, id_source) VALUES "
           "(90, 'foo&repository=orvale3#', '1', '1', 'Odd name', 1);");
    // In the link '&' is first percent-encoded to %26 and its '%' then written as \x25, giving
    // \x2526; in the same way '=' gives \x253d and '#' gives \x2523. The visible label is escaped
    // for HTML instead, so there '&' is &amp;.
    EXPECT_NE(bodyOf("repository=devel&package=foo&arch=i586")
                  .find(link("repository=devel&package=foo\\x2526repository\\x253dorvale3"
                             "\\x2523&arch=i586",
                             "foo&amp;repository=orvale3#(i586)")),
              std::string::npos);
    // This is the query the link sends once the script string has been read, with \x25 turned back
    // into '%'. The title with the summary "Odd name" proves that the inserted row was found by
    // its full name, and not foo of orvale3.
    const CgiResult followed =
        request("repository=devel&package=foo%26repository%3dorvale3%23&arch=i586");
    EXPECT_NE(followed.body.find("<title><![CDATA[foo&amp;repository=orvale3# - Odd name :: "),
              std::string::npos)
        << followed.body;
}

// While a writer holds the database locked, the page says on standard error that it could not
// be read, instead of answering that the package does not exist.
TEST_F(BinaryPackagePage, ALockedDatabaseIsReportedNotTakenForAMissingPackage) {
    const std::string file = (dir.path() / "devel-i586.db").string();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    // An exclusive transaction takes the lock at once, before anything is written, and with
    // SQLite's default journal it shuts out readers as well. The assertion ends the test if the
    // lock was not obtained, since the request would then run against a readable database.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CgiResult reply = request("repository=devel&package=foo&arch=i586");
    // Closing the connection rolls the transaction back and releases the lock.
    sqlite3_close(writer);
    // Two lines are expected: the reason SQLite gave, then the general failure to open. A missing
    // file yields only the second, as the BinaryDatabaseMissing case shows, so the first line is
    // what tells a locked database from an absent one.
    EXPECT_EQ(reply.err, "ERROR: unable to read sqlite3 db " + file +
                             ": database is locked\nERROR: unable to open sqlite3 db " + file +
                             "\n");
    EXPECT_EQ(reply.body.find("Package not found"), std::string::npos) << reply.body;
}

// Integer columns are read whole: a size of 4 GiB + 4 MiB and a build time after 2038 show as
// they are stored, and the rest of the page stays as it was.
TEST_F(BinaryPackagePage, SizesAbove4GiBAndTimesAfter2038AreShownWhole) {
    // 4299161600 is 4294967296 + 4194304. Cut to 32 bits it would leave 4194304, which is 4 MiB,
    // so a narrow read would show megabytes in place of 4.00 GB.
    runSql(dir, "devel-i586.db", "UPDATE packages SET size = 4299161600 WHERE name = 'foo';");
    // 4102444800 is midnight UTC on 1 January 2100 and lies above 2147483647, the largest signed
    // 32-bit value; read as one, it would become a date in 1963. The build time comes from the
    // source row, hence the other database.
    runSql(dir, "devel-sources.db", "UPDATE sources SET buildtime = 4102444800 WHERE id = 1;");
    const CgiResult reply = request("repository=devel&package=foo&arch=i586");
    // The expected body is derived from the full one, so the comparison also shows that nothing
    // besides the two values changed.
    const std::string body = replaced(replaced(kFooI586Body, "Size: 200.00 KB", "Size: 4.00 GB"),
                                      "Build date: Tue Nov 14 2023", "Build date: Fri Jan 01 2100");
    EXPECT_EQ(reply.body, xmlPage(body, "foo - The foo library"));
    EXPECT_EQ(reply.err, "");
}

TEST_F(BinaryPackagePage, PlainReplyHasTheSameBodyWithoutFrame) {
    const CgiResult reply = request("repository=devel&package=foo&arch=i586&replyplain=true");
    EXPECT_EQ(reply.header, kPlainHeader);
    // Exact equality: the plain mode may add neither a title nor a line end after the body.
    EXPECT_EQ(reply.body, kFooI586Body);
}

TEST_F(BinaryPackagePage, ReplyTagNamesThePageElement) {
    const std::string body = bodyOf("repository=devel&package=lonely&arch=i586&replytag=pkg");
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with". The name from replytag takes the place of queryreply in both the opening and the
    // closing tag, while the title element keeps its name.
    EXPECT_EQ(body.rfind("<ovelyn><pkg><![CDATA[<hr><br>", 0), 0u) << body;
    EXPECT_NE(body.find("]]></pkg><title><![CDATA[lonely - A package alone :: Orvale]]></title>"),
              std::string::npos)
        << body;
}

TEST_F(BinaryPackagePage, NeverListsThePackageOrItsNamesakesAsRequiringIt) {
    // devel's foo requires its own libfoo.so.1 and devel-games has a foo that requires it too.
    const std::string body = bodyOf("repository=devel&package=foo&arch=i586");
    // The part before these sections rightly links to foo itself, in the versions grid and under
    // Requires, so the search has to begin here. If no such section existed, substr() would throw
    // and fail the test instead of letting it pass on empty text.
    const std::string crossSections = body.substr(body.find("Required in"));
    // The '&' straight after the name keeps foo-devel and foo-tools from matching. The search for
    // the label below also covers the build links, which carry no arch key.
    EXPECT_EQ(crossSections.find("package=foo&arch"), std::string::npos) << crossSections;
    EXPECT_EQ(crossSections.find(">foo</a>"), std::string::npos) << crossSections;
}

TEST_F(BinaryPackagePage, RepositoryWithoutTheArchitectureAddsNoCrossSection) {
    // devel-contrib lists only i586; devel-games lists x86_64 but has no database for it.
    const CgiResult reply = request("repository=devel&package=foo&arch=x86_64");
    // The grid is the same as in the i586 page: it shows both architectures whichever one was
    // asked for. Only the related packages follow the requested architecture, and here that leaves
    // foo-devel.
    EXPECT_NE(reply.body.find(
                  "<br>Related packages:" +
                  link("repository=devel&package=foo-devel&arch=x86_64", "foo-devel(x86_64)") +
                  kFooGrid + "<br><br><div"),
              std::string::npos)
        << reply.body;
    // The match runs on to the end of the page element, so it also proves that no other
    // repository's section and no file list follows. The build section is still present for
    // x86_64, since build requirements come from the sources database, which has no architecture.
    EXPECT_NE(
        reply.body.find("<br><br>Required in devel by:" +
                        jsLink("repository=devel&package=foo-devel&arch=x86_64", "foo-devel") +
                        "(requires foo=1.2-3)<br><br>Build required in devel by:" +
                        jsLink("repository=devel&package=bar", "bar") +
                        "(requires foo=1.2)]]></queryreply>"),
        std::string::npos)
        << reply.body;
    // The grid itself names devel-games, so the search for the two repositories begins after it.
    const std::string afterGrid = reply.body.substr(reply.body.find(kFooGrid) + kFooGrid.size());
    EXPECT_EQ(afterGrid.find("devel-contrib"), std::string::npos);
    EXPECT_EQ(afterGrid.find("devel-games"), std::string::npos);
    // Each missing file is tried once for both cross-repository sections, so reported once.
    const auto attachError = [&](const std::string& tag) {
        // The file name joins repository and architecture with '-', the name of the attached
        // database with '_': devel-contrib gives devel-contrib-x86_64.db attached as
        // "devel-contrib_x86_64".
        const std::string file = dir.path().string() + "/" + tag + "-x86_64.db";
        return "ERROR: unable to exec statement for ATTACH DATABASE '" + file + "' as \"" + tag +
               "_x86_64\": unable to open database: " + file + "\n";
    };
    // The whole of standard error is compared, so a second attempt at either file, or the two in
    // the other order, would fail.
    EXPECT_EQ(reply.err, attachError("devel-contrib") + attachError("devel-games"));
    EXPECT_TRUE(isWellFormedXml(reply.body));
}

TEST_F(BinaryPackagePage, PackageAloneShowsOnlyTheLabelsAlwaysWritten) {
    // lonely: no other package of its source, no obsoletes or requires, nothing requires it, no
    // spec file, no file rows, and a home page that is no web address.
    const std::string body = bodyOf("repository=devel&package=lonely&arch=i586&replyplain=true");
    // Its grid has the one row of the one repository that carries it.
    EXPECT_NE(body.find("<br>URL: javascript:alert(1)<br>Size: 10 B<br>Related packages:"
                        "<br><table class=\"ovelynversions\">"
                        "<caption>Versions</caption><tr><th scope=\"col\">Repository</th>"
                        "<th scope=\"col\">i586</th><th scope=\"col\">x86_64</th></tr>"
                        "<tr><th scope=\"row\">devel</th><td>" +
                        pageLink("repository=devel&package=lonely&arch=i586", "0.1-1") +
                        "</td><td></td></tr></table><br><br>"
                        "<div style='text-align:justify"),
              std::string::npos)
        << body;
    // The maintainer's query is $maintainer$Ben+Quarry, with each '$' percent-encoded to %24 and
    // its '%' written as \x25. The spec file name is plain text without a link. "Files list:"
    // follows Provides directly, which leaves no room for any section between them; its table is
    // written even without rows, because the file list database itself exists.
    EXPECT_NE(
        body.find(
            "<br>Specfile: lonely.spec<br>Maintainer: <a href=#reply onclick='ovelyn_request(\"query=\\x2524maintainer\\x2524Ben+Quarry&search_sources=true\")'>Ben Quarry</a><br>Build date: Tue Mar "
            "28 2023<br><br>Provides: " +
            searchLink("lonely") + "=0.1-1<br><br>Files list:<br><table></table>"),
        std::string::npos)
        << body;
    // These labels are left out altogether when they have nothing to show, unlike "Related
    // packages:" and "Files list:", which are written even when empty.
    EXPECT_EQ(body.find("Obsoletes"), std::string::npos);
    EXPECT_EQ(body.find("Requires"), std::string::npos);
    EXPECT_EQ(body.find("Required in"), std::string::npos);
    // The package's URL is javascript:alert(1) and is expected as plain text above. The page
    // writes a web address in a double-quoted href, so this pattern would appear if that URL
    // became a link.
    EXPECT_EQ(body.find("<a href=\"javascript"), std::string::npos);
}

TEST_F(BinaryPackagePage, SpecFileIsLinkedOnlyWhenItExistsUnderTheFoundName) {
    // bar has no spec file on disk; "../specs/foo" would reach foo's spec file through a path.
    runSql(dir, "devel-i586.db",
           "INSERT INTO packages (id, name, version, release, summary, id_source) VALUES "
           "(20, '../specs/foo', '1', '1', 'Climber', 1);");
    // The tags directly on both sides of the name show that it is plain text: a link would put an
    // anchor between them.
    EXPECT_NE(bodyOf("repository=devel&package=bar&arch=i586").find("<br>Specfile: bar.spec<br>"),
              std::string::npos);
    // Appended to the directory of spec files, this name leads back into the same directory and to
    // foo.spec, which exists. The name must still be shown without a link.
    EXPECT_NE(bodyOf("repository=devel&package=../specs/foo&arch=i586")
                  .find("<br>Specfile: ../specs/foo.spec<br>"),
              std::string::npos);
}

TEST_F(BinaryPackagePage, EmptySelectionWritesNoCrossRepositorySection) {
    // A tag outside the four search words forces nothing; the request switches both off.
    writeConfiguration(dir, "[defaults]\nDISTRIBUTION_NAME=Orvale\nARCHS=i586\n"
                            "[local]\nREPOSITORY_DIR=@DIR@/\n");
    // The new repository gets copies of devel's databases, so it carries the same foo along with
    // the packages that require it. A missing section is therefore due to the selection and not to
    // a lack of data.
    for (const char* suffix : {"-i586.db", "-sources.db", "-i586-files.db"})
        std::filesystem::copy_file(dir.path() / (std::string("devel") + suffix),
                                   dir.path() / (std::string("local") + suffix));
    const std::string body =
        bodyOf("repository=local&package=foo&arch=i586&search_devel=false&search_orvale3=false");
    // Requires is followed at once by the file list, so neither cross-repository section is
    // written, not even an empty label.
    EXPECT_NE(body.find("<br><br>Requires: libc.so.6 " +
                        pageLink("repository=local&package=foo&arch=i586", "libfoo.so.1") +
                        "<br><br>Files list:"),
              std::string::npos)
        << body;
}

// Seven selected repositories need more files than the library attaches to one connection (ten):
// the page keeps the first repositories' files attached and attaches the others for each list
// alone. Every repository is listed in both cross-repository sections, in order, and nothing is
// reported.
TEST_F(BinaryPackagePage, RepositoriesBeyondTheAttachLimitAreAllListed) {
    // Two databases are written for each of these, twelve in all, which is already more than the
    // ten that can be attached. Together with devel they make the seven repositories; with a much
    // smaller number the test would no longer reach the limit.
    const int others = 6;
    std::string configuration = "[defaults]\nDISTRIBUTION_NAME=Orvale\nARCHS=i586\n"
                                "[devel]\nREPOSITORY_DIR=@DIR@/\n";
    for (int n = 1; n <= others; ++n) {
        const std::string tag = "devel-r" + std::to_string(n);
        configuration += "[" + tag + "]\nREPOSITORY_DIR=@DIR@/\n";
        // Each repository's user package and source have names of their own, so a link can be
        // traced to the database it came from. The requirement has no flags and an empty version,
        // so no "(requires ...)" is expected after the links.
        writeDatabase(dir, tag + "-i586.db",
                      "INSERT INTO packages (id, name, id_source) VALUES (1, 'user-" + tag +
                          "', 1);"
                          "INSERT INTO provided (id, name) VALUES (1, 'foo');"
                          "INSERT INTO requires (id_package, id_provided, requireflags,"
                          " requireversion) VALUES (1, 1, 0, '');");
        writeDatabase(dir, tag + "-sources.db",
                      "INSERT INTO packagers (id, name) VALUES (1, 'Ada Fenwick');"
                      "INSERT INTO sources (id, name, id_packager) VALUES (1, 'build-" +
                          tag +
                          "', 1);"
                          "INSERT INTO buildrequires (id_source, buildrequirename,"
                          " buildrequireflags, buildrequireversion) VALUES (1, 'foo', 0, '');");
    }
    // The sections stand in the order devel, devel-r1 to devel-r6, and the expected text below is
    // built in that same order.
    writeConfiguration(dir, configuration);
    const CgiResult reply = request("repository=devel&package=foo&arch=i586");
    // Reaching the attach limit must not show up as an error.
    EXPECT_EQ(reply.err, "");
    std::string required, buildRequired;
    for (int n = 1; n <= others; ++n) {
        const std::string tag = "devel-r" + std::to_string(n);
        required +=
            "<br><br>Required in " + tag + " by:" +
            jsLink("repository=" + tag + "&package=user-" + tag + "&arch=i586", "user-" + tag);
        // Links to sources have no arch key, unlike those to the binary packages above.
        buildRequired += "<br><br>Build required in " + tag + " by:" +
                         jsLink("repository=" + tag + "&package=build-" + tag, "build-" + tag);
    }
    // Gives just the heading of devel's section, since what devel lists is not what this test is
    // about.
    const auto devel = [](const std::string& section) {
        return "<br><br>" + section + " in devel by:";
    };
    // The six sections are searched for as one string, so each must be present, in order, with
    // nothing between them. The heading that follows shows that the first list ends there and the
    // build list starts again with devel.
    EXPECT_NE(reply.body.find(required + devel("Build required")), std::string::npos) << reply.body;
    // The same check for the build list, which must run up to the file list without a gap.
    EXPECT_NE(reply.body.find(buildRequired + "<br><br>Files list:"), std::string::npos)
        << reply.body;
    EXPECT_NE(reply.body.find(devel("Required")), std::string::npos) << reply.body;
}

// One request that ends before the page is complete, with the exact reply and error output
// expected. Without a `brokenFile` the fixture stays as it was built and `bare` has no effect.
struct EarlyEnd {
    // Also becomes part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    const char* query;
    const char* brokenFile; // removed, or replaced by a database without tables
    bool bare;              // replace instead of remove
    const char* body;       // @DIR@ stands for the fixture directory
    const char* stderrLine;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of EarlyEnd.
// Without it, a failing case would be printed as raw bytes.
void PrintTo(const EarlyEnd& c, std::ostream* os) {
    *os << c.name;
}

// Deriving from the page's fixture class gives every case a freshly built fixture, so a database
// broken for one case is whole again for the next.
class BinaryPackageEarlyEnd : public BinaryPackagePage,
                              public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(BinaryPackageEarlyEnd, EndsWithTheFrameOfItsCase) {
    const EarlyEnd& c = GetParam();
    if (c.brokenFile) {
        // The two kinds of damage reach different steps. A removed file fails when it is opened.
        // The replacement opens, but has no packagers table, so the statement that joins sources
        // with packagers cannot be prepared.
        if (c.bare)
            writeBareDatabase(dir, c.brokenFile, "CREATE TABLE sources (id INTEGER, name TEXT);");
        else
            std::filesystem::remove(dir.path() / c.brokenFile);
    }
    const CgiResult reply = request(c.query);
    // An early end must still close the envelope, so the reply is checked as XML in every case.
    EXPECT_TRUE(isWellFormedXml(reply.body));
    std::string expectedErr = c.stderrLine;
    // Replaces the first "@DIR@", which is 5 characters long, by the real directory, known only at
    // run time. A case can therefore name the directory once in its error line.
    if (const auto at = expectedErr.find("@DIR@"); at != std::string::npos)
        expectedErr.replace(at, 5, dir.path().string());
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.err, expectedErr);
}

// The bodies show how far each request came. When the binary database does not open, the envelope
// stays empty. Once it is open, a later failure leaves an empty queryreply. An unknown repository
// and an unknown package are answers, not errors, and write nothing to standard error. "Foo" is
// not found although foo exists, since names are matched by case. In ArchIsAPath the file name
// begins with "devel-..", which is an ordinary name and not the parent directory, so the path does
// not lead to devel-i586.db.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryPackageEarlyEnd,
    ::testing::Values(
        EarlyEnd{"UnknownRepository", "repository=nowhere&package=foo&arch=i586", nullptr, false,
                 "<ovelyn><queryreply><![CDATA[<p>Unknown repository: nowhere</p>]]></queryreply>"
                 "</ovelyn>\n",
                 ""},
        EarlyEnd{"ArchNotConfigured", "repository=devel-contrib&package=foo-gui&arch=x86_64",
                 nullptr, false, "<ovelyn></ovelyn>\n",
                 "ERROR: unable to open sqlite3 db @DIR@/devel-contrib-x86_64.db\n"},
        EarlyEnd{"ArchIsAPath", "repository=devel&package=foo&arch=../devel-i586", nullptr, false,
                 "<ovelyn></ovelyn>\n",
                 "ERROR: unable to open sqlite3 db @DIR@/devel-../devel-i586.db\n"},
        EarlyEnd{"BinaryDatabaseMissing", "repository=devel-games&package=foo&arch=x86_64", nullptr,
                 false, "<ovelyn></ovelyn>\n",
                 "ERROR: unable to open sqlite3 db @DIR@/devel-games-x86_64.db\n"},
        EarlyEnd{"PackageNotFound", "repository=devel&package=Foo&arch=i586", nullptr, false,
                 "<ovelyn><queryreply><![CDATA[]]></queryreply><title><![CDATA[Package not found "
                 ":: Orvale]]></title></ovelyn>\n",
                 ""},
        EarlyEnd{"SourceDatabaseMissing", "repository=devel&package=foo&arch=i586",
                 "devel-sources.db", false,
                 "<ovelyn><queryreply><![CDATA[]]></queryreply></ovelyn>\n",
                 "ERROR: unable to open sqlite3 db @DIR@/devel-sources.db; aborting.\n"},
        EarlyEnd{"SourceStatementFails", "repository=devel&package=foo&arch=i586",
                 "devel-sources.db", true,
                 "<ovelyn><queryreply><![CDATA[]]></queryreply></ovelyn>\n",
                 "ERROR: unable to prepare statement for SELECT * FROM sources,packagers WHERE "
                 "sources.id=1 AND sources.id_packager=packagers.id; aborting.\n"}),
    [](const ::testing::TestParamInfo<EarlyEnd>& info) { return std::string(info.param.name); });

TEST_F(BinaryPackagePage, MissingFileListDatabaseLeavesOutTheSection) {
    std::filesystem::remove(dir.path() / "devel-i586-files.db");
    const CgiResult reply = request("repository=devel&package=foo&arch=i586");
    // The file list is the last section, so cutting the full body at its label gives the page
    // without it.
    const std::string withoutFiles =
        kFooI586Body.substr(0, kFooI586Body.find("<br><br>Files list"));
    EXPECT_EQ(reply.body, xmlPage(withoutFiles, "foo - The foo library"));
    // A missing file list database goes unreported, in contrast to a missing binary or source
    // database.
    EXPECT_EQ(reply.err, "");
}

TEST_F(BinaryPackagePage, AbsentValuesShowAPlaceholderAndThePageGoesOn) {
    // A package with NULL version and summary whose source row is missing, and a file row
    // whose file id has no node.
    runSql(dir, "devel-i586.db",
           "INSERT INTO packages (id, name, version, release, summary, description, groupdescr, "
           "size, id_source) VALUES (30, 'ghost', NULL, '1', NULL, NULL, NULL, 0, 99);"
           "INSERT INTO provided (id, name) VALUES (30, 'ghost');"
           "INSERT INTO provides VALUES (30, 30, 8, NULL);");
    // The mode 33188 is octal 100644, a regular file, so every column of the row can be shown
    // except the path, which would come from the absent node.
    runSql(dir, "devel-i586-files.db",
           "INSERT INTO packages_files_rel VALUES (404, 1, 1, 33188, 'ghost', '1', '1');");
    const CgiResult reply = request("repository=devel&package=ghost&arch=i586");
    // The placeholder stands in for single values: the version is unknown while the release next
    // to it is kept, giving "(unknown)-1". A size of 0 is a value and shows as "0 B".
    EXPECT_NE(
        reply.body.find("&nbsp;ghost - (unknown)</h1>Version: (unknown)-1<br>URL: (unknown)"
                        "<br>Size: 0 B<br>Related packages:<br><table class=\"ovelynversions\">"),
        std::string::npos)
        << reply.body;
    // The grid and the description use the same placeholder. The x86_64 cell stays empty instead,
    // because there the package does not exist at all.
    EXPECT_NE(reply.body.find(pageLink("repository=devel&package=ghost&arch=i586", "(unknown)-1") +
                              "</td><td></td></tr></table><br><br><div style='text-align:"
                              "justify;text-justify:inter-word;font-style:italic'>(unknown)</div>"),
              std::string::npos)
        << reply.body;
    // Without a source row the three values taken from it are unknown, yet the page continues,
    // unlike in the SourceStatementFails case, where the query itself fails. The provided
    // capability has a NULL version, and so no sign is written after its link either.
    EXPECT_NE(
        reply.body.find("<br>Source package: (unknown)<br>Specfile: ghost.spec<br>Maintainer: "
                        "(unknown)<br>Build date: (unknown)<br><br>Provides: " +
                        searchLink("ghost") +
                        "<br><br>"
                        "Files list:<br><table>" +
                        fileRow("root", "root", "-rw-r--r--", "(unknown)") + "</table>"),
        std::string::npos)
        << reply.body;
    EXPECT_NE(reply.body.find("<title><![CDATA[ghost - (unknown) :: Orvale]]></title>"),
              std::string::npos);
    EXPECT_TRUE(isWellFormedXml(reply.body));
}

// Stands outside the fixture class because it needs another fixture. Both modes are requested,
// since the plain reply has no CDATA section around the text and depends on the HTML escaping
// alone.
TEST(BinaryPackageHostile, DatabaseTextIsEscapedAndTheReplyStaysWellFormed) {
    TempDir dir;
    buildFixture("packages-hostile", dir);
    for (const char* mode : {"", "&replyplain=true"}) {
        const CgiResult reply =
            runCgi(dir.path(), std::string("repository=devel&package=evil&arch=i586") + mode);
        EXPECT_EQ(reply.status, 0);
        // The plain reply is a piece of HTML without a root element, so the XML check applies to
        // the envelope only.
        if (*mode == '\0') {
            EXPECT_TRUE(isWellFormedXml(reply.body));
        }
        EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << reply.body;
        // Each CDATA section must be closed exactly once. A raw "]]>" from the database would add
        // a closing without an opening, and in the plain reply, where none is opened, it would
        // make the counts differ as well.
        EXPECT_EQ(countOf(reply.body, "]]>"), countOf(reply.body, "<![CDATA[")) << reply.body;
        EXPECT_EQ(reply.body.find("href=\"javascript"), std::string::npos) << reply.body;
        // One capability contains a double quote followed by a single one. The double quote is
        // expected as &quot; and the single quote as it is, so the raw pair would mean that the
        // name went out unescaped.
        EXPECT_EQ(reply.body.find("\"'"), std::string::npos) << reply.body;
        // The signs are entities, so a capability ending in "]]" cannot end the CDATA section.
        EXPECT_NE(reply.body.find(">cap]]</a>&gt;=1]]&gt;"), std::string::npos) << reply.body;
        // A version after a raw "<" would become an element with an event handler.
        EXPECT_NE(reply.body.find(">q&quot;'q</a>&lt;img/src/onerror=alert(1)//"),
                  std::string::npos)
            << reply.body;
        // Together with the match above this shows that the escaped version is the only form in
        // the reply, not one of two.
        EXPECT_EQ(reply.body.find("<img/src"), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("&lt;script&gt;alert(&quot;sum&quot;)&lt;/script&gt;"),
                  std::string::npos)
            << reply.body;
        // A file path goes through the same escaping: '<', '>' and '"' become entities, the single
        // quote stays, and the "]]>" inside the path loses its raw '>'.
        EXPECT_NE(reply.body.find("<td>/etc/&lt;script&gt;a'b&quot;]]&gt;</td>"), std::string::npos)
            << reply.body;
    }
}

} // namespace
