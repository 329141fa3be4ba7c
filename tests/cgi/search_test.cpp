// Whole requests to the package search over the fixture distributions "search" and
// "search-hostile": ranking, the lists and their rows, the status line and page links, both
// reply modes, missing databases, architectures not searched, and hostile database text.
#include "build_settings.h"
#include "cgi_runner.h"
#include "fixture.h"
#include "search_budget.h"
#include "search_statements.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The icon markup is expected to begin with the address from the build settings, so the tests
// follow a changed setting. Keep this constant above kNanoResults: that string calls icon() while
// namespace-scope objects are being initialized, and within one source file this runs in order of
// definition.
const std::string kFavicon = OVELYN_FAVICON_URL;

// The tag boxes of a devel row after its first box: the repository, the group, the license.
std::string develTags(const std::string& firstBox, const std::string& group,
                      const std::string& license) {
    // The pieces are compared with the reply character by character. The "&nbsp" before the group
    // and before the license therefore stays without a semicolon, while the one after each has it;
    // tidying either here makes the row tests fail.
    return firstBox +
           "&nbsp;<div style='display:inline;color:black;background-color:yellow'> devel </div>"
           "&nbsp;<div style='display:inline;color:black;background-color:lightblue'>&nbsp" +
           group +
           "&nbsp;</div>&nbsp;<div style='display:inline;color:black;background-color:orange'>"
           "&nbsp" +
           license + "&nbsp;</div>";
}

// The tag boxes of a binary package row of devel for i586.
std::string binaryTags(const std::string& group, const std::string& license) {
    return develTags("<div style='display:inline;color:white;background-color:green'> i586 </div>",
                     group, license);
}

// The tag boxes of a source package row of devel.
std::string sourceTags(const std::string& group, const std::string& license) {
    return develTags("<div style='display:inline;color:white;background-color:red'> Source </div>",
                     group, license);
}

std::string icon(const std::string& site) {
    return "<br><img class=\"ovelynimg16\" src=\"" + kFavicon + site +
           "\" width=\"16\" height=\"16\">&nbsp;";
}

// The text between `open` and the next `close` in `text`; empty when `open` is missing.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    if (start == std::string::npos) return "";
    const auto from = start + open.size();
    // When `close` does not follow, find() gives npos and the length becomes larger than what is
    // left, so substr() returns the rest of the text. A ranking test that cuts at "Other results
    // in" would then see the whole remaining reply instead of an empty string.
    return text.substr(from, text.find(close, from) - from);
}

// The names of the full binary and source package rows, in reply order.
std::vector<std::string> rowNames(const std::string& body) {
    std::vector<std::string> names;
    // A full row writes its name as "<b>gtk</b> 3.24-1", so the closing tag is sought together
    // with the space before the version. The search goes on just after the last "<b>", not after
    // the name's end, so that a skipped heading cannot swallow the row behind it.
    for (auto at = body.find("<b>"); at != std::string::npos; at = body.find("<b>", at + 1)) {
        const auto end = body.find("</b> ", at);
        if (end == std::string::npos) break;
        const std::string name = body.substr(at + 3, end - at - 3);
        // A section heading ends in "</b><br>", so its match runs on to the closing tag of a later
        // row and takes in markup. Compact rows put a link inside the bold text. Both contain '<'
        // and are dropped, which leaves the names of full rows.
        if (name.find('<') == std::string::npos) names.push_back(name);
    }
    return names;
}

// Counts matches that may overlap, because each search starts one character after the last hit:
// "aa" occurs twice in "aaa". The fragments counted here are long markup strings, so a result of 1
// means that a row or heading was written exactly once.
std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Gives each test its own copy of the "search" fixture, since GoogleTest creates a new fixture
// object, and with it a new dir_, for every test. Tests send requests through search(), which also
// applies the checks common to the replies.
class SearchPage : public testing::Test {
  protected:
    void SetUp() override { buildFixture("search", dir_); }

    CgiResult search(const std::string& queryString) {
        CgiResult result = runCgi(dir_.path(), queryString);
        // These checks are non-fatal because GoogleTest's ASSERT macros need a function returning
        // void, and this one returns the result. After a failure here the calling test still runs
        // its own comparisons.
        EXPECT_EQ(result.status, 0) << result.err;
        // Plain replies have no enclosing element and hold bare HTML such as an unclosed <br>, so
        // they are excused from the XML check. The excuse depends on finding the literal text
        // "replyplain=true" in the query string; another spelling of that parameter would still be
        // checked.
        EXPECT_TRUE(isWellFormedXml(result.body) ||
                    queryString.find("replyplain=true") != std::string::npos);
        return result;
    }
    std::string file(const std::string& name) const { return (dir_.path() / name).string(); }
    // Builds one complete line of error output, newline included, so that several can be joined in
    // the expected order. The path comes from this test's own directory and must match the one the
    // program prints.
    std::string cannotOpen(const std::string& name) const {
        return "ERROR: unable to open sqlite3 db " + file(name) + "; ignoring.\n";
    }

    // Filled by SetUp() and handed to the program as its database directory; file() derives the
    // expected paths from it too.
    TempDir dir_;
};

TEST_F(SearchPage, RanksNameMatchesFirstThenGroupsAndDevelDebugLast) {
    // Twelve names are expected, so the limit is raised to 20; the default of 10 would cut off the
    // last two. Leaving out orvale3 keeps its own gtk package from adding to the list.
    const CgiResult r = search("query=gtk&limit=20&search_orvale3=false");
    // The comparison covers the order as well as the names. Plain byte order would put gtk-devel
    // before gtk2, because '-' sorts before '2', yet here it follows gtk2 and gtk2-devel-docs as
    // the last of the names that start with gtk.
    EXPECT_EQ(rowNames(between(r.body, "<queryreply>", "Other results in")),
              (std::vector<std::string>{"gtk", "gtk2", "gtk2-devel-docs", "gtk-devel", "libgtk",
                                        "paintbox", "themer", "themer-debug", "themer-devel",
                                        "oddball", "reverse", "builder"}));
}

TEST_F(SearchPage, TwoWordsMatchInTheirOrderWithAnythingBetween) {
    // The '+' arrives as a space, which the title check below confirms with 'gtk devel'. The
    // package themer-devel is listed for gtk alone and has devel in its name but is absent here,
    // so it is not enough that both words match somewhere.
    const CgiResult r = search("query=gtk+devel&search_orvale3=false");
    EXPECT_EQ(rowNames(between(r.body, "<queryreply>", "Other results in")),
              (std::vector<std::string>{"gtk2-devel-docs", "gtk-devel", "builder"}));
    EXPECT_NE(r.body.find("<title><![CDATA[Search results for 'gtk devel' :: Orvale]]></title>"),
              std::string::npos);
}

TEST_F(SearchPage, FullRowsOfPackagesAndCapabilities) {
    const CgiResult r = search("query=gtk&search_orvale3=false");
    const std::string gtkRow =
        "<div style='position:relative'><hr><br>" + binaryTags("System/Libraries", "LGPLv2+") +
        icon("https://www.gtk.org") +
        "<b>gtk</b> 3.24-1<br>The GTK toolkit<br><br><div "
        "style='text-align:justify;text-justify:inter-word;font-style:italic'>Widgets for "
        "graphical programs.</div><div style='display:inline;background-color:green'>&nbsp;<a "
        "href=\"http://download.orvale.example/devel/RPMS.i586/gtk-3.24-1.i586.rpm\" "
        "style=\"color:white\">Download</a>&nbsp;</div>&nbsp;<div "
        "style='display:inline;background-color:lightblue;font-weight:strong'>&nbsp;<a "
        "href=#reply onclick='ovelyn_request(\"repository=devel&package=gtk&arch=i586\")' "
        "style=\"color:black\">Details</a>&nbsp;</div></div><br>";
    // The row is sought together with the opening of the reply element, which also proves that it
    // comes first, with no heading or other row before it.
    EXPECT_NE(r.body.find("<queryreply><![CDATA[" + gtkRow), std::string::npos) << r.body;

    const std::string capabilities =
        "<div style='position:relative'><hr><b>Other results in  devel for arch  i586:</b><br>"
        "<a href=#reply onclick='ovelyn_request(\"repository=devel&package=gtk&arch=i586\")' "
        "style=\"color:black;background-color:lightblue\">gtk</a> (3.24-1) provides gtk<br>"
        "<a href=#reply onclick='ovelyn_request(\"repository=devel&package=gtk-devel&arch=i586\")' "
        "style=\"color:black;background-color:lightblue\">gtk-devel</a> (3.24-1) provides "
        "gtk-devel<br>"
        "<a href=#reply onclick='ovelyn_request(\"repository=devel&package=libgtk&arch=i586\")' "
        "style=\"color:black;background-color:lightblue\">libgtk</a> (3.24-1) provides "
        "libgtk-3.so.0<br></div><hr><hr>]]></queryreply>";
    // The expected text runs from the section heading to the closing tag of the reply element. It
    // therefore fixes the number and order of the capability rows and shows that nothing follows
    // them when sources and files are not requested.
    EXPECT_NE(r.body.find(capabilities), std::string::npos) << r.body;
}

TEST_F(SearchPage, CompactRowsLinkToTheProgramInItsOwnWindow) {
    const CgiResult r = search("query=gtk&query_compact=true&search_orvale3=false");
    // The fragment ends with the start of the next compact row. This proves that the description
    // and the Download and Details boxes of a full row are left out, which a check of the row's
    // beginning alone would miss.
    EXPECT_NE(r.body.find("<queryreply><![CDATA[<div class=\"ovelyncompact\" "
                          "style='position:relative'>" +
                          binaryTags("System/Libraries", "LGPLv2+") + icon("https://www.gtk.org") +
                          "<b><a href='/cgi-bin/ovelyn?repository=devel&package=gtk&arch=i586&"
                          "searchbox=true' style=\"color:black\" target='ovelyn'>gtk</a></b> "
                          "3.24-1 - The GTK toolkit<br><div class=\"ovelyncompact\""),
              std::string::npos)
        << r.body;
    // Compact mode changes the capability rows as well: they link to the program's address with
    // searchbox=true instead of calling ovelyn_request.
    EXPECT_NE(r.body.find("<b>Other results in  devel for arch  i586:</b><br><a "
                          "href='/cgi-bin/ovelyn?repository=devel&package=gtk&arch=i586&"
                          "searchbox=true' style=\"color:black\" target='ovelyn'>gtk</a> (3.24-1) "
                          "provides gtk<br>"),
              std::string::npos)
        << r.body;
}

TEST_F(SearchPage, CapabilitySectionHeadSaysWhetherPackagesCameBefore) {
    // For libgtk-3.so the heading stands directly at the start of the reply, so no package was
    // listed, and it reads "Results in". For nano it follows the end of a package section and
    // reads "Other results in". The two forms also differ in their spaces before the repository
    // name.
    const struct {
        const char* query;
        const char* head;
    } cases[] = {
        {"query=libgtk-3.so&search_orvale3=false",
         "<queryreply><![CDATA[<div style='position:relative'><hr><b>Results in devel for arch  "
         "i586:</b><br>"},
        {"query=nano&search_orvale3=false",
         "</div><br><div style='position:relative'><hr><b>Other results in  devel for arch  "
         "i586:</b><br>"},
    };
    for (const auto& c : cases) {
        const CgiResult r = search(c.query);
        EXPECT_NE(r.body.find(c.head), std::string::npos) << c.query << "\n" << r.body;
    }
}

TEST_F(SearchPage, FileRowsNameTheKindByModeWordAndTheFullPath) {
    const CgiResult r = search("query=gtk&search_files=true&limit=20&search_orvale3=false");
    // The expected words agree with the bits that Unix file types share: block device (060000) and
    // socket (0140000) both contain the directory bit 040000, and symbolic link (0120000) contains
    // the character device bit 020000. A change to how the mode is tested can alter these rows
    // even if ordinary files stay right.
    const struct {
        const char* package;
        const char* version;
        const char* kindAndPath;
    } rows[] = {
        {"gtk", "3.24-1", "provides file /usr/bin/gtk-demo"},
        {"libgtk", "3.24-1", "provides symbolic link /usr/lib/libgtk.so"},
        {"themer", "1.0-1", "provides directory /usr/share/gtk-themes"},
        {"devnodes", "1-1", "provides directory /dev/gtkblk"},     // block device
        {"devnodes", "1-1", "provides directory /dev/gtksock"},    // socket
        {"devnodes", "1-1", "provides symbolic link /dev/gtkchr"}, // character device
        {"gtk", "3.24-1", "provides file (path unknown)"},         // parent row missing
    };
    for (const auto& row : rows) {
        const std::string fragment =
            std::string("<a href=#reply onclick='ovelyn_request(\"repository=devel&package=") +
            row.package + "&arch=i586\")' style=\"color:black;background-color:lightblue\">" +
            row.package + "</a> (" + row.version + ") " + row.kindAndPath + "<br>";
        // Requiring exactly one match catches a file listed twice as well as one that is missing.
        // Version and path are part of the fragment, so the three devnodes rows are counted
        // separately.
        EXPECT_EQ(occurrences(r.body, fragment), 1u) << fragment << "\n" << r.body;
    }
    // The file rows continue the capability section and share its end.
    EXPECT_NE(r.body.find("provides libgtk-3.so.0<br><a href=#reply"), std::string::npos);
    // Package sections start with "<hr><br>" and are not counted by this text, so one match means
    // that the file rows brought no heading of their own.
    EXPECT_EQ(occurrences(r.body, "<div style='position:relative'><hr><b>"), 1u);
}

TEST_F(SearchPage, SourcePackagesFollowAllArchitectures) {
    const CgiResult full = search("query=gtk&search_sources=true&search_orvale3=false");
    const std::string gtkSource =
        "<hr><br>" + sourceTags("System/Libraries", "LGPLv2+") + icon("https://www.gtk.org") +
        "<b>gtk</b> 3.24-1<br>The GTK toolkit<br><br><div "
        "style='text-align:justify;text-justify:inter-word;font-style:italic'>The GTK toolkit "
        "sources.</div><div style='display:inline;background-color:lightblue;font-weight:strong'>"
        "&nbsp;<a href=#reply onclick='ovelyn_request(\"repository=devel&package=gtk\")' "
        "style=\"color:black\">Details</a>&nbsp;</div><hr><br>";
    // Anchoring the row to the end of the last capability row proves that the sources start after
    // that section is closed. The source row has no Download box, and its Details link names no
    // architecture, unlike that of a binary package.
    EXPECT_NE(full.body.find("libgtk-3.so.0<br></div><hr>" + gtkSource), std::string::npos)
        << full.body;
    // Binary packages named gtk, gtk2 and themer are listed earlier in the same reply, so the text
    // is cut at the first source row before the names are collected.
    EXPECT_EQ(rowNames(full.body.substr(full.body.find(gtkSource))),
              (std::vector<std::string>{"gtk", "gtk2", "themer"}));

    const CgiResult compact =
        search("query=gtk&search_sources=true&query_compact=true&search_orvale3=false");
    EXPECT_NE(compact.body.find(sourceTags("System/Libraries", "LGPLv2+") +
                                icon("https://www.gtk.org") +
                                "<b><a href='/cgi-bin/ovelyn?repository=devel&package=gtk&"
                                "searchbox=true' style=\"color:black\" target='ovelyn'>gtk</a></b> "
                                "3.24-1 - The GTK toolkit<br>"),
              std::string::npos)
        << compact.body;
}

// The result body of the query nano in devel: one package and its capability.
const std::string kNanoResults =
    "<div style='position:relative'><hr><br>" + binaryTags("Applications/Editors", "MIT") +
    icon("http://misc.example") +
    "<b>nano</b> 7.2-1<br>A small text editor<br><br><div "
    "style='text-align:justify;text-justify:inter-word;font-style:italic'>GNU nano is a small and "
    "friendly text editor.</div><div style='display:inline;background-color:green'>&nbsp;<a "
    "href=\"http://download.orvale.example/devel/RPMS.i586/nano-7.2-1.i586.rpm\" "
    "style=\"color:white\">Download</a>&nbsp;</div>&nbsp;<div "
    "style='display:inline;background-color:lightblue;font-weight:strong'>&nbsp;<a href=#reply "
    "onclick='ovelyn_request(\"repository=devel&package=nano&arch=i586\")' "
    "style=\"color:black\">Details</a>&nbsp;</div></div><br><div style='position:relative'><hr>"
    "<b>Other results in  devel for arch  i586:</b><br><a href=#reply "
    "onclick='ovelyn_request(\"repository=devel&package=nano&arch=i586\")' "
    "style=\"color:black;background-color:lightblue\">nano</a> (7.2-1) provides nano<br></div>"
    "<hr><hr>";

TEST_F(SearchPage, WholeReplyInBothModes) {
    // The whole body is compared, including the final newline, so text added anywhere in the frame
    // shows up here. The count of 2 is made up of the nano package and the capability of the same
    // name.
    const CgiResult xml = search("query=nano&search_orvale3=false");
    EXPECT_EQ(xml.header, "Content-Type: text/xml;charset=utf-8");
    EXPECT_EQ(xml.body, "<ovelyn><queryreply><![CDATA[" + kNanoResults +
                            "]]></queryreply><querystatus><![CDATA[2 result(s) found.]]>"
                            "</querystatus><title><![CDATA[Search results for 'nano' :: Orvale]]>"
                            "</title></ovelyn>\n");
    EXPECT_EQ(xml.err, "");

    // With replytag=answer only the element around the results is renamed; querystatus keeps its
    // name.
    const CgiResult tagged = search("query=nano&search_orvale3=false&replytag=answer");
    EXPECT_EQ(between(tagged.body, "<ovelyn>", "<title>"),
              "<answer><![CDATA[" + kNanoResults +
                  "]]></answer><querystatus><![CDATA[2 result(s) found.]]></querystatus>");

    // Plain mode sends the same results followed directly by the status text, with no elements,
    // title or final newline, and declares HTML instead of XML.
    const CgiResult plain = search("query=nano&search_orvale3=false&replyplain=true");
    EXPECT_EQ(plain.header, "Content-Type: text/html;charset=utf-8");
    EXPECT_EQ(plain.body, kNanoResults + "2 result(s) found.");
}

// One page link as the status element writes it.
std::string pageLink(const std::string& next, int limit, int page) {
    // Pages count from 1 and offsets from 0, so page 3 with a limit of 10 links to offset 20.
    // `next` is inserted as it is and must already have the escaped form expected in the
    // attribute.
    return "<a href=#reply onclick='ovelyn_request(\"" + next + "&limit=" + std::to_string(limit) +
           "&offset=" + std::to_string((page - 1) * limit) + "\")'>" + std::to_string(page) +
           "</a>&nbsp";
}

// The links of pages `first` to `last`, `current` without a link.
std::string pageLinks(const std::string& next, int limit, int first, int last, int current) {
    // Both ends of the range are included, and each entry brings its own trailing "&nbsp", so the
    // closing bracket follows without another separator.
    std::string links = "&nbsp;[&nbsp;";
    for (int j = first; j <= last; ++j)
        links += j == current ? std::to_string(j) + "&nbsp" : pageLink(next, limit, j);
    return links + "]";
}

TEST_F(SearchPage, StatusLineAndPageLinkWindows) {
    const struct {
        const char* query;
        std::string status;
    } cases[] = {
        // First page, no list full: found, no links.
        {"query=nano", "2 result(s) found."},
        // First page, the package list of devel full: links up to the last page with rows
        // (its 14th row is on page 2).
        {"query=gtk", "14 result(s) shown." + pageLinks("query=gtk", 10, 1, 2, 1)},
        // Page 3, nothing full: pages before it only.
        {"query=gtk&offset=25",
         "0 result(s) shown.&nbsp;[&nbsp;<a href=#reply "
         "onclick='ovelyn_request(\"query=gtk&limit=10&offset=0\")'>1</a>&nbsp<a href=#reply "
         "onclick='ovelyn_request(\"query=gtk&limit=10&offset=10\")'>2</a>&nbsp3&nbsp]"},
        // Page 3 and page 7 with a full list of 80 rows: up to page 8, the last with rows.
        {"query=filler&offset=25", "10 result(s) shown." + pageLinks("query=filler", 10, 1, 8, 3)},
        {"query=filler&offset=60", "10 result(s) shown." + pageLinks("query=filler", 10, 2, 8, 7)},
        // More pages with rows than links: ten pages still.
        {"query=filler&limit=5", "5 result(s) shown." + pageLinks("query=filler", 5, 1, 10, 1)},
        // A source list that its one row fills: shown, with no page after it to link to.
        {"query=filler&search_sources=true&search_i586=false&limit=1", "1 result(s) shown."},
        // Four full lists of 12, 3, 7 and 3 rows (packages, capabilities, files, sources): the
        // largest decides, whichever list comes last.
        {"query=gtk&search_files=true&search_sources=true&limit=3",
         "13 result(s) shown." +
             pageLinks("query=gtk&amp;search_files=true&amp;search_sources=true", 3, 1, 4, 1)},
        // No rows can be shown with a limit of 0: no page to link to.
        {"query=gtk&limit=0", "0 result(s) shown."},
    };
    for (const auto& c : cases) {
        const CgiResult r = search(c.query);
        EXPECT_EQ(between(r.body, "<querystatus><![CDATA[", "]]></querystatus>"), c.status)
            << c.query;
    }
}

TEST_F(SearchPage, PageLinksCarryThePassThroughTextPercentEncoded) {
    const CgiResult r = search("query=filler&note=a'b<c>\"d e&limit=5&offset=5");
    // The link is a script string in double quotes inside an attribute in single quotes, so both
    // quote characters must be encoded to keep it whole. Offset 5 with limit 5 is page 2, hence
    // the links to offset 0 for page 1 and offset 10 for page 3.
    EXPECT_NE(r.body.find("onclick='ovelyn_request(\"query=filler&amp;note=a%27b%3cc%3e%22d%20e&"
                          "limit=5&offset=0\")'>1</a>&nbsp2&nbsp<a href=#reply "
                          "onclick='ovelyn_request(\"query=filler&amp;note=a%27b%3cc%3e%22d%20e&"
                          "limit=5&offset=10\")'>3</a>&nbsp"),
              std::string::npos)
        << r.body;
    // A key that would read as the character reference "&quot" in the attribute stays text.
    const CgiResult crafted =
        search("query=filler&&quot.x=location=window.name+&quot.y=1&limit=5&offset=5");
    // The dot after "quot" matters: in an attribute, HTML parsers leave "&quot" without a
    // semicolon alone before '=' or a letter or digit, but decode it before a dot. The decoded
    // quote would end the script string, so the ampersand has to appear as "&amp;".
    EXPECT_NE(crafted.body.find("onclick='ovelyn_request(\"query=filler&amp;&amp;quot.x=location="
                                "window.name+&amp;quot.y=1&limit=5&offset=0\")'>1</a>"),
              std::string::npos)
        << crafted.body;
}

// A search text beyond the limits (here 2,000 wildcards, which make every LIKE comparison slow)
// lists nothing and says that the search was cut short; the rest of the page is as usual.
TEST_F(SearchPage, ATextBeyondTheLimitsIsCutShortAndSaysSo) {
    const std::string cut = "<p>The search was cut short: it would take too long. A more precise "
                            "search text helps.</p><hr>]]></queryreply><querystatus><![CDATA[0 "
                            "result(s) found.]]></querystatus>";
    // The texts differ in what makes them too much: a long run of '_', which LIKE matches against
    // one arbitrary character each, a length one above SEARCH_TEXT_MAX, and twelve words in only
    // 23 characters. The last is wrapped in std::string because the elements of a braced list in a
    // loop must share one type.
    for (const std::string& text :
         {"e" + std::string(2000, '_') + "Q", std::string(SEARCH_TEXT_MAX + 1, 'g'),
          std::string("a b c d e f g h i j k l")}) {
        const CgiResult r = search("query=" + text + "&search_sources=true&search_files=true");
        // rfind with position 0 can match only at the start, so this is a prefix test: the notice
        // has to be the first thing in the reply, with no rows before it.
        EXPECT_EQ(r.body.rfind("<ovelyn><queryreply><![CDATA[" + cut, 0), 0u) << r.body;
    }
    // The opposite case: an ordinary search must not carry the notice.
    EXPECT_EQ(search("query=gtk").body.find("cut short"), std::string::npos);
}

TEST_F(SearchPage, MissingDatabasesAreReportedAndTheOtherRepositoriesListed) {
    const CgiResult r = search("query=gtk&search_sources=true");
    // The statement text is taken from the program's own SQL, so editing the query does not break
    // this expectation.
    const std::string sqliteError = std::string("ERROR: SQLite: unable to open database file (") +
                                    search_sql::plainStatement(search_sql::SOURCES) + ")\n";
    // Each file that does not open is reported once, at its first use.
    EXPECT_EQ(r.err, cannotOpen("orvale3-sources.db") + cannotOpen("orvale3extras-i586.db") +
                         cannotOpen("orvale3extras-sources.db") + sqliteError + sqliteError);
    // orvale3's package row lacks the head that its source package database would give.
    EXPECT_NE(r.body.find("</div><hr><b>gtk</b> 3.22-1<br>The GTK toolkit<br><br><div"),
              std::string::npos)
        << r.body;
    // devel's source packages are still listed.
    EXPECT_NE(r.body.find("<b>gtk</b> 3.24-1<br>The GTK toolkit<br><br><div "
                          "style='text-align:justify;text-justify:inter-word;font-style:italic'>"
                          "The GTK toolkit sources.</div>"),
              std::string::npos);
}

TEST_F(SearchPage, ArchitecturesSwitchedOffOrUnknownOpenNoDatabase) {
    // The empty error output shows two defaults: x86_64 is not searched, as its missing file would
    // be reported, and switching off orvale3 also leaves out orvale3extras, whose i586 file is
    // missing too.
    const CgiResult byDefault = search("query=gtk&search_orvale3=false");
    EXPECT_EQ(byDefault.err, "");

    // x86_64 is searched once asked for (its file is missing); sparc never, as the table of
    // the search page does not know it; i586 switched off opens nothing in any repository.
    const CgiResult asked = search("query=gtk&search_i586=false&search_x86_64=true");
    EXPECT_EQ(asked.err, cannotOpen("devel-x86_64.db"));
    EXPECT_EQ(between(asked.body, "<querystatus><![CDATA[", "]]>"), "0 result(s) found.");
}

// A plain TEST, because the SearchPage fixture would build the other distribution. It calls runCgi
// directly, so it has to check the exit status and the XML itself.
TEST(SearchPageHostileText, StaysWellFormedAndEscaped) {
    TempDir dir;
    buildFixture("search-hostile", dir);
    // The first two queries send the stored hostile text through full and compact rows. The third
    // decodes to <script>]]>'" and so brings the same characters in through the search text.
    for (const char* query :
         {"query=script&search_files=true&search_sources=true",
          "query=script&search_files=true&search_sources=true&query_compact=true",
          "query=%3Cscript%3E%5D%5D%3E'%22&search_files=true&search_sources=true"}) {
        const CgiResult r = runCgi(dir.path(), query);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(isWellFormedXml(r.body)) << query << "\n" << r.body;
        // CDATA would hide a raw tag from the XML check, but its content is HTML, so the tag is
        // looked for separately.
        EXPECT_EQ(r.body.find("<script"), std::string::npos) << query << "\n" << r.body;
        // Only the frame ends CDATA sections: page element, status element, title.
        EXPECT_EQ(occurrences(r.body, "]]>"), 3u) << query << "\n" << r.body;
    }

    const CgiResult full = runCgi(dir.path(), "query=script&search_files=true");
    // The escaping depends on the place: an apostrophe stays as it is in element text but becomes
    // "&#39;" in the download address. In the script string a double quote becomes %22 and then
    // \x2522; the script turns \x25 back into '%', so the request carries %22 again.
    for (const std::string& fragment : {
             // Package row: element text, attribute, script string inside an attribute.
             std::string("<b>x&quot;'&lt;script&gt;]]&gt;</b> 1]]&gt;&quot;-&lt;b&gt;'1<br>"
                         "]]&gt;&lt;script&gt;alert('s')&lt;/script&gt;"),
             std::string("&quot;quoted&quot; &amp; 'apos' ]]&gt; &lt;script&gt;alert(1)&lt;"
                         "/script&gt;\nend</div>"),
             std::string(
                 "href=\"http://download.orvale.example/devel/RPMS.i586/"
                 "x&quot;&#39;&lt;script&gt;]]&gt;-1]]&gt;&quot;-&lt;b&gt;&#39;1.i586.rpm\""),
             // The name is percent-encoded for the link, and its '%' hex-escaped for the script.
             std::string("ovelyn_request(\"repository=devel&package=x\\x2522\\x2527\\x253cscript"
                         "\\x253e\\x255d\\x255d\\x253e&arch=i586\")"),
             // Capability and file rows.
             std::string("provides cap'&quot;]]&gt;&lt;script&gt;<br>"),
             std::string("provides file /d&quot;]]&gt;&lt;script&gt;/f'&quot;&lt;script&gt;]]&gt;"
                         "<br>"),
         })
        EXPECT_NE(full.body.find(fragment), std::string::npos) << fragment << "\n" << full.body;

    const CgiResult hostileQuery = runCgi(dir.path(), "query=%3Cscript%3E%5D%5D%3E'%22");
    // The outer apostrophes belong to the title's wording, and the one before "&quot;" comes from
    // the query, unchanged because this is element text. The '>' of "]]>" must be escaped, or it
    // would end the title's CDATA section early.
    EXPECT_NE(hostileQuery.body.find("<title><![CDATA[Search results for "
                                     "'&lt;script&gt;]]&gt;'&quot;' :: Orvale]]></title>"),
              std::string::npos)
        << hostileQuery.body;
}

} // namespace
