// Whole requests to the entry: the reply envelope in both modes, the search form byte for byte,
// the dispatch to one page with the form where it follows, and the start-up failures of an
// unreadable or malformed configuration file.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares complete CGI replies with expected text that the helpers assemble here. formHtml builds
// the search form from a set of ticked boxes, and formElements wraps it in the XML elements of the
// framed reply; the dispatch test instead reduces a reply to its element names with childElements.
// The tests share only the fixture's directory. Where a test needs a configuration or packages, it
// puts them there before runCgi, then checks status, standard output and standard error.
const std::string kXmlHeader = "Content-Type: text/xml;charset=utf-8\n\n";
const std::string kHtmlHeader = "Content-Type: text/html;charset=utf-8\n\n";
// Ends with its own newline. Expected error texts put it after a specific message, and two of
// those messages end without a line break, so both stand on one line there.
const std::string kFatal = "Fatal error while parsing config file tarnwick.conf; aborting.\n";

// Contains no space, because the form uses it as an unquoted attribute value, which the first
// space would end.
const std::string kScriptCall =
    "ovelyn_request('query='+encodeURIComponent(getElementById('query').value)+'&search_devel='"
    "+getElementById('"
    "search_devel').checked+'&search_orvale3='+getElementById('search_orvale3').checked+'&"
    "search_orvale2='+getElementById('search_orvale2').checked+'&search_orvale1='+"
    "getElementById('search_orvale1').checked+'&search_i586='+getElementById('search_i586')."
    "checked+'&search_x86_64='+getElementById('search_x86_64').checked+'&search_arm='+"
    "getElementById('search_arm').checked+'&search_sources='+getElementById('search_sources')."
    "checked+'&search_files='+getElementById('search_files').checked)";

// The defaults are the boxes ticked when a request names no switches: devel, orvale3 and i586. A
// changed default in the CGI must be changed here too.
struct Ticks {
    bool devel = true, orvale3 = true, orvale2 = false, orvale1 = false;
    bool i586 = true, x86_64 = false, arm = false, sources = false, files = false;
};

// The form HTML as the page script receives it (the body of the queryform element).
std::string formHtml(const Ticks& t = {}, const std::string& value = "") {
    // The space before value= ends the unquoted onkeyup attribute. The value is inserted as it
    // stands, so a caller that passes one must escape it first.
    std::string html = "<input id=query onkeyup=if(checkMinLength(this.value,3))" + kScriptCall +
                       " value=\"" + value + "\"><button onclick=" + kScriptCall +
                       ">Search</button>";
    // The order of the rows is the order on the page. Only i586 has a lead: with the space that
    // follows orvale1, it leaves a double gap before the architecture boxes.
    const struct {
        const char* lead;
        const char* id;
        bool ticked;
        const char* label;
    } boxes[] = {
        {"", "search_devel", t.devel, "devel"},
        {"", "search_orvale3", t.orvale3, "orvale3"},
        {"", "search_orvale2", t.orvale2, "orvale2"},
        {"", "search_orvale1", t.orvale1, "orvale1"},
        {"&nbsp;", "search_i586", t.i586, "i586"},
        {"", "search_x86_64", t.x86_64, "x86_64"},
        {"", "search_arm", t.arm, "arm"},
        {"", "search_sources", t.sources, "sources"},
        {"", "search_files", t.files, "files"},
    };
    // An unticked box must lack the checked attribute altogether, since in HTML its mere presence
    // ticks the box. A ticked files box reads id="search_files" checked=checked onclick=...
    for (const auto& b : boxes)
        html += std::string(b.lead) + "<input type=checkbox id=\"" + b.id + "\" " +
                (b.ticked ? "checked=checked " : "") + "onclick=" + kScriptCall + ">" + b.label +
                "&nbsp;";
    return html + "<br>";
}

// The form travels inside CDATA, so its HTML appears unescaped in the XML. The title is a sibling
// element after the form, not part of it, which is why plain mode can be compared with formHtml
// alone.
std::string formElements(const std::string& distribution, const Ticks& t = {}) {
    return "<queryform><![CDATA[" + formHtml(t) + "]]></queryform><title><![CDATA[" +
           "Search software packages :: " + distribution + "]]></title>";
}

// The names of the root's child elements, in reply order. Each child holds one CDATA section,
// which cannot hold "]]>", so the scan cannot be misled by the HTML inside.
std::vector<std::string> childElements(const std::string& body) {
    std::vector<std::string> names;
    const std::string root = "<ovelyn>";
    // Returns a marker rather than an empty list, so that a failed comparison shows that the root
    // itself was absent.
    if (body.compare(0, root.size(), root) != 0) return {"(no root)"};
    std::size_t at = root.size();
    // Any closing tag at this position ends the scan. If the body stops here instead, the
    // comparison sees an empty piece and body[at] yields the null character, so the next check
    // returns without reading past the end.
    while (body.compare(at, 2, "</") != 0) {
        const auto close = body.find('>', at);
        if (body[at] != '<' || close == std::string::npos) return names;
        const std::string name = body.substr(at + 1, close - at - 1);
        // The name is stored before its end tag is sought, so an unclosed child is still listed.
        // The list alone therefore doesn't prove a complete reply; the dispatch test checks the
        // closing root tag and well-formedness separately.
        names.push_back(name);
        const auto end = body.find("]]></" + name + ">", close);
        if (end == std::string::npos) return names;
        // Steps over "]]></", which is 5 characters, the name and the final ">". For title that is
        // 5 + 5 + 1 = 11, the length of "]]></title>".
        at = end + 5 + name.size() + 1;
    }
    return names;
}

// googletest creates a new fixture object for each test, so no configuration carries over from one
// test to another. There is no common set-up because one test needs the directory without a
// configuration.
class Envelope : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Envelope, NoRequestGivesTheFormAloneByteForByte) {
    writeConfiguration(dir,
                       "[defaults]\nDISTRIBUTION_NAME=Orvale\n[devel]\nREPOSITORY_DIR=@DIR@/\n");
    // An unset variable and an empty one are different inputs to the CGI, yet both must give the
    // same form.
    for (const auto& queryString : {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(queryString ? "empty QUERY_STRING" : "no QUERY_STRING");
        const CgiResult r = runCgi(dir.path(), queryString);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kXmlHeader + "<ovelyn>" + formElements("Orvale") + "</ovelyn>\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(isWellFormedXml(r.body));
    }
}

TEST_F(Envelope, PlainModeGivesTheBareForm) {
    writeConfiguration(dir,
                       "[defaults]\nDISTRIBUTION_NAME=Orvale\n[devel]\nREPOSITORY_DIR=@DIR@/\n");
    const CgiResult r = runCgi(dir.path(), "replyplain=true");
    EXPECT_EQ(r.status, 0);
    // Compares the whole output, so a title, a root element or even a trailing newline would fail
    // the test.
    EXPECT_EQ(r.out, kHtmlHeader + formHtml());
}

TEST_F(Envelope, FormShowsTheSwitchesOfTheRequest) {
    writeConfiguration(dir, "[devel]\nREPOSITORY_DIR=@DIR@/\n");
    // Each box except orvale2 is turned away from its default, so a switch that is ignored shows
    // up. The request leaves out orvale2, which must stay unticked, and uses "yes" and "1" besides
    // "true" as values that tick a box.
    Ticks t;
    t.devel = false;
    t.orvale3 = false;
    t.orvale1 = true;
    t.i586 = false;
    t.x86_64 = true;
    t.arm = true;
    t.sources = true;
    t.files = true;
    const CgiResult r = runCgi(dir.path(), "search_files=true&search_devel=false&search_orvale3="
                                           "false&search_orvale1=yes&search_i586=false&search_"
                                           "x86_64=true&search_arm=1&search_sources=true");
    EXPECT_EQ(r.status, 0);
    // Without a distribution name the title's name part is empty.
    EXPECT_EQ(r.body, "<ovelyn>" + formElements("", t) + "</ovelyn>\n");
}

TEST_F(Envelope, QueryIsEscapedInTheFormField) {
    buildFixture("basic", dir);
    // The query decodes to "a&b<c>' with a leading double quote. The apostrophe comes back
    // unchanged, which does no harm inside a double-quoted attribute. searchbox=true is needed to
    // get the form after the search results.
    const CgiResult r = runCgi(dir.path(), "query=%22a%26b%3Cc%3E'&searchbox=true");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.body.find("<input id=query onkeyup=if(checkMinLength(this.value,3))" + kScriptCall +
                          " value=\"&quot;a&amp;b&lt;c&gt;'\">"),
              std::string::npos)
        << r.body;
    EXPECT_TRUE(isWellFormedXml(r.body));
}

// The elements are compared in order and with repeats, so a second title counts.
struct DispatchCase {
    const char* queryString;
    std::vector<std::string> elements;
};

TEST_F(Envelope, DispatchGivesOnePageAndTheFormWhereItFollows) {
    buildFixture("basic", dir);
    // A form that follows a search or package page brings its own title, hence the two titles in
    // those lists. The browser page has just one and carries the form even with searchbox=false.
    const std::vector<std::string> search = {"queryreply", "querystatus", "title"};
    const std::vector<std::string> searchAndForm = {"queryreply", "querystatus", "title",
                                                    "queryform", "title"};
    const std::vector<std::string> package = {"queryreply", "title"};
    const std::vector<std::string> packageAndForm = {"queryreply", "title", "queryform", "title"};
    const std::vector<std::string> browser = {"queryreply", "querystatus", "queryform", "title"};
    // Requests with several keys fix the precedence: package with arch wins over query and path,
    // and query wins over path. A replytag renames the first element, but a%3Cb decodes to a<b,
    // which cannot be an element name, so queryreply stays.
    const DispatchCase cases[] = {
        {"", {"queryform", "title"}},
        {"foo=bar&searchbox=false", {"queryform", "title"}},
        {"query", {"queryform", "title"}},
        {"path=/usr", browser},
        {"path=/usr&searchbox=false", browser},
        {"path", {"queryform", "title"}}, // a path without a value is not given
        {"query=bash", search},
        {"query=bash&path=/usr", search},
        {"query=bash&searchbox=true", searchAndForm},
        {"query=bash&replytag=answer", {"answer", "querystatus", "title"}},
        {"query=bash&replytag=a%3Cb", search},
        {"query=$latest$devel", package},
        {"query=$latest$devel&searchbox=true", packageAndForm},
        {"package=bash", package},
        {"package=bash&searchbox=true", packageAndForm},
        {"package=bash&arch=i586", package},
        {"package=bash&arch=i586&query=nano&path=/usr", package},
        {"package=bash&arch=i586&searchbox=yes", packageAndForm},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        const CgiResult r = runCgi(dir.path(), std::string(c.queryString));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.header, "Content-Type: text/xml;charset=utf-8");
        EXPECT_EQ(childElements(r.body), c.elements) << r.body.substr(0, 2000);
        EXPECT_TRUE(r.body.ends_with("</ovelyn>\n"));
        EXPECT_TRUE(isWellFormedXml(r.body));
    }
}

TEST_F(Envelope, PackageWithArchitectureIsTheBinaryPage) {
    buildFixture("basic", dir);
    // bash-doc is a binary package only: its summary titles the binary page, while the source
    // page finds no source package of that name.
    const CgiResult binary = runCgi(dir.path(), "package=bash-doc&arch=i586");
    const CgiResult source = runCgi(dir.path(), "package=bash-doc");
    EXPECT_NE(binary.body.find("Documentation for bash"), std::string::npos) << binary.body;
    EXPECT_EQ(source.body.find("Documentation for bash"), std::string::npos) << source.body;
    // The added query must not alter the page, as a package with an architecture takes precedence.
    const CgiResult query = runCgi(dir.path(), "query=nano&package=bash-doc&arch=i586");
    EXPECT_EQ(query.body, binary.body);
}

TEST_F(Envelope, PlainModeWritesNoFrame) {
    buildFixture("basic", dir);
    for (const char* queryString : {"query=bash&replyplain=true", "package=bash&replyplain=true",
                                    "path=/usr&replyplain=true"}) {
        SCOPED_TRACE(queryString);
        const CgiResult r = runCgi(dir.path(), std::string(queryString));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.header, "Content-Type: text/html;charset=utf-8");
        for (const char* piece : {"<ovelyn>", "</ovelyn>", "<![CDATA[", "<title>", "<queryform>"})
            EXPECT_EQ(r.body.find(piece), std::string::npos) << piece;
    }
}

// The fixture directory is left empty. Standard output must stay empty too, so not even the
// content header is written before the configuration has been read.
TEST_F(Envelope, MissingConfigurationEndsWithStatusOne) {
    const CgiResult r = runCgi(dir.path(), "query=bash");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kFatal);
}

struct MalformedCase {
    std::string configuration;
    std::string err;
};

TEST_F(Envelope, MalformedConfigurationEndsWithStatusOne) {
    // Builds eleven valid sections, p0 to p10, and a child that names them all, one more than the
    // limit of 10. The parents come first because a parent that is not yet configured gives a
    // different error.
    std::string elevenParents;
    for (int i = 0; i < 11; ++i)
        elevenParents += "[p" + std::to_string(i) + "]\nREPOSITORY_DIR=/r/\n";
    elevenParents += "[child]\nREPOSITORY_DIR=/r/\n";
    for (int i = 0; i < 11; ++i)
        elevenParents += "PARENT=p" + std::to_string(i) + "\n";
    // The list cases go one over their limit: six architectures against 5, and six aliases for
    // Eve. In the parent case orvale3 does exist, but after devel, so order alone causes the
    // error, and that message comes without kFatal.
    const MalformedCase cases[] = {
        {"# nothing but defaults\n[defaults]\nDISTRIBUTION_NAME=Orvale\n", kFatal},
        {"[devel]\nREPOSITORY_DIR=/r/\nFOO=1\n", "Undefined token: FOO\n" + kFatal},
        {"[defaults]\nFOO=1\n[devel]\nREPOSITORY_DIR=/r/\n",
         "Invalid token for `defaults' tag: FOO\n" + kFatal},
        {"[devel]\nREPOSITORY_DIR=/r/\nARCHS=a b c d e f\n",
         "Error: exceeding number of archs defined; maximum is 5." + kFatal},
        {"[maintainers]\nEve=\"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n[devel]\nREPOSITORY_DIR=/r/\n",
         "Error: exceeding number of aliases defined for maintainer Eve." + kFatal},
        {"[devel]\nDESCRIPTION=x\n", "REPOSITORY_DIR not given for tag devel\n" + kFatal},
        {"[devel]\nREPOSITORY_DIR=/r/\nPARENT=orvale3\n[orvale3]\nREPOSITORY_DIR=/r/\n",
         "Error: repository orvale3 requested in devel was not previously configured; "
         "aborting.\n"},
        {elevenParents, "Error: more than 10 parents given for tag child\n" + kFatal},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.configuration.substr(0, 100));
        // Every case writes the same file name in the one directory. The run gets no query string,
        // so the configuration alone must cause the failure.
        dir.write("tarnwick.conf", c.configuration);
        const CgiResult r = runCgi(dir.path(), std::nullopt);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
