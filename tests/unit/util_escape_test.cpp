// The escaping contexts and the checked printer.
#include <gtest/gtest.h>

#include "escape.h"
#include "output.h"

namespace {

struct EscapeCase {
    const char* input;
    const char* html;
    const char* attribute;
    const char* js;
    const char* link;
};

const EscapeCase kCases[] = {
    {"gtk2-devel 1.0_beta", "gtk2-devel 1.0_beta", "gtk2-devel 1.0_beta", "gtk2-devel 1.0_beta",
     "gtk2-devel%201.0_beta"},
    {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;&quot;c&#39;",
     "a\\x3cb\\x3e\\x26\\x22c\\x27", "a%3cb%3e&amp;%22c%27"},
    {"]]>", "]]&gt;", "]]&gt;", "]]\\x3e", "%5d%5d%3e"},
    {"back\\slash\nline", "back\\slash\nline", "back\\slash\nline", "back\\x5cslash\\x0aline",
     "back%5cslash%0aline"},
    // In a "javascript:" address the browser would decode %22 into a quote.
    {"a%22b", "a%22b", "a%22b", "a\\x2522b", "a%22b"},
};

TEST(Escape, EachContextEscapesItsSpecialCharacters) {
    for (const auto& c : kCases) {
        std::string html, attr, js, link;
        escape::appendHtml(html, c.input);
        escape::appendAttribute(attr, c.input);
        escape::appendJsInAttribute(js, c.input);
        escape::appendLinkText(link, c.input);
        EXPECT_EQ(html, c.html) << c.input;
        EXPECT_EQ(attr, c.attribute) << c.input;
        EXPECT_EQ(js, c.js) << c.input;
        EXPECT_EQ(link, c.link) << c.input;
    }
}

TEST(Escape, LinkTextKeepsQueryStructure) {
    std::string link;
    escape::appendLinkText(link, "query=gtk%2B+theme&search_devel=false");
    EXPECT_EQ(link, "query=gtk%2B+theme&amp;search_devel=false");
}

// A raw "&quot" in an attribute is a character reference even without its ';': a key such as
// "&quot.x" would end the script string that the link's onclick attribute holds.
TEST(Escape, LinkTextWritesEveryAmpersandAsAnEntity) {
    std::string link;
    escape::appendLinkText(link, "query=e&&quot.x=location=window.name+&quot.y=1");
    EXPECT_EQ(link, "query=e&amp;&amp;quot.x=location=window.name+&amp;quot.y=1");
}

// A name from a database as a request value in a link: nothing in it can end the value or start
// another key, and names of the characters RPM allows stay as they are.
TEST(Escape, RequestValueKeepsTheLinksKeys) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"bash&repository=orvale3#", "bash%26repository%3dorvale3%23"},
        {"gtk+-2.0_x.y~{z}", "gtk+-2.0_x.y~{z}"},
        {"/usr/lib/a b", "/usr/lib/a%20b"},
        {"caf\xC3\xA9'\"<>", "caf%c3%a9%27%22%3c%3e"},
        // A '%' is written as an escape only where the parser would read one.
        {"50%", "50%"},
        {"%{name}%x", "%{name}%x"},
        {"a%41b%4", "a%2541b%4"},
    };
    for (const auto& c : cases) {
        std::string value;
        escape::appendRequestValue(value, c.name);
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(Escape, HtmlWithBreaksTurnsLineFeedsIntoBreaks) {
    std::string out;
    escape::appendHtmlWithBreaks(out, "one\ntwo & three");
    EXPECT_EQ(out, "one<br>\ntwo &amp; three");
}

TEST(Escape, ControlBytesAndInvalidUtf8BecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct {
        std::string input, expected;
    } cases[] = {
        {"tab\tcr\rlf\n", "tab\tcr\rlf\n"},
        {std::string("nul\0x", 5), "nul" + fffd + "x"},
        {"bell\x07", "bell" + fffd},
        {"caf\xC3\xA9", "caf\xC3\xA9"},             // valid two-byte sequence
        {"\xE2\x82\xAC euro", "\xE2\x82\xAC euro"}, // valid three-byte sequence
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},   // valid four-byte sequence
        {"lone\xC3", "lone" + fffd},                // truncated sequence
        {"\xC0\xAF", fffd + fffd},                  // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},       // surrogate
        {"\xEF\xBF\xBE", fffd + fffd + fffd},       // U+FFFE is no XML character
        {"\xFF\xFE", fffd + fffd},
    };
    for (const auto& c : cases) {
        std::string out;
        escape::appendHtml(out, c.input);
        EXPECT_EQ(out, c.expected);
    }
}

// The contexts of the replies for programs: a JSON string (quotes included) that also stands
// safely in a script element, and XML text that also stands in an attribute value; control bytes
// and invalid UTF-8 become U+FFFD there as well.
TEST(Escape, JsonStringAndXmlText) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct {
        std::string input, json, xml;
    } cases[] = {
        {"bash-5.2", "\"bash-5.2\"", "bash-5.2"},
        {"say \"hi\" \\o/", R"("say \"hi\" \\o/")", "say &quot;hi&quot; \\o/"},
        {"</script><!--", R"("\u003c/script\u003e\u003c!--")", "&lt;/script&gt;&lt;!--"},
        {"a&b 'c'", R"("a\u0026b 'c'")", "a&amp;b &#39;c&#39;"},
        {"tab\tcr\rlf\n", R"("tab\tcr\rlf\n")", "tab\tcr\rlf\n"},
        {std::string("nul\0\x1f\x7f", 6), "\"nul" + fffd + fffd + "\x7f\"",
         "nul" + fffd + fffd + "\x7f"},
        {"lone\xC3 \xFF caf\xC3\xA9", "\"lone" + fffd + " " + fffd + " caf\xC3\xA9\"",
         "lone" + fffd + " " + fffd + " caf\xC3\xA9"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u2028para\u2029")",
         "line\xE2\x80\xA8para\xE2\x80\xA9"},
        {"]]>", R"("]]\u003e")", "]]&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string json, xml;
        escape::appendJsonString(json, c.input);
        escape::appendXmlText(xml, c.input);
        EXPECT_EQ(json, c.json);
        EXPECT_EQ(xml, c.xml);
    }
    std::string out;
    output::appendValue(out, json(static_cast<const char*>(nullptr)));
    output::appendValue(out, xml(static_cast<const char*>(nullptr)));
    EXPECT_EQ(out, "\"\"");
}

TEST(Output, FormatExpandsValuesInOrder) {
    std::string pieces[] = {"a&b", "7", "x'y"};
    std::string out;
    output::expandFormat(out, "<b>%s</b> %d%% <i title='%s'>", pieces);
    EXPECT_EQ(out, "<b>a&b</b> 7% <i title='x'y'>");
}

TEST(Output, WrappersEscapeAndNullPrintsEmpty) {
    std::string out;
    output::appendValue(out, html("<x>"));
    output::appendValue(out, attr(static_cast<const char*>(nullptr)));
    output::appendValue(out, trusted("<ok>"));
    output::appendValue(out, 42L);
    EXPECT_EQ(out, "&lt;x&gt;<ok>42");
}

} // namespace
