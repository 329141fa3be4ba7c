// Tests of the request parser: key handling, the tokenizer rule, the pass-through text of the
// page links, repository forcing and the choice of the repositories to search. Every case builds
// its own request record; the cases that read a registry run in a child process, as the registry
// is the process's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "request.h"
#include "tarnwick.h"
#include "temp_dir.h"

namespace {

// A request parsed from a copy of `queryString`, as the entry does; the copy lives as long as
// the record that points into it.
struct Parsed {
    // The initializers run in the order the members are declared, not the order written here.
    // `data` must stay declared ahead of `request`, or parseRequest would be handed the buffer of
    // a string that does not exist yet. The parser writes into that buffer, so it gets this
    // private copy and the table's literal stays untouched.
    explicit Parsed(const std::string& queryString)
        : data(queryString), request(parseRequest(data.data())) {}
    std::string data;
    const Request request;
};

// One row: a query string, how to read the number it should set, and that number. `field` is a
// plain function pointer rather than a pointer to member, because one table has to reach both
// single members and elements of the `query_archs` array.
struct NumberCase {
    const char* queryString;
    int (*field)(const Request&);
    int expected;
};

// Turns a pointer to member into a function of the type NumberCase wants; the member comes in as a
// template argument, so each instantiation reads one fixed field.
template <auto member> int number(const Request& r) {
    return r.*member;
}
// The counterpart of `number` for one slot of `query_archs`. The slots follow the order of ARCHS,
// which DefaultsStandWithoutTheirKeys pins: 0 is i586, 1 is x86_64, 2 is arm.
template <int index> int archFlag(const Request& r) {
    return r.query_archs[index];
}

TEST(RequestParser, NumbersAndFlags) {
    // A limit is capped at 20 and a negative one falls back to 10, while text without digits
    // counts as 0. An offset never goes below 0 and saturates at the largest int. Flags compare
    // only the start of the raw value: "falsey" counts as false and "truest" as true, but
    // "%66alse" is not decoded and so is not false. `searchbox` and the search flags turn on for
    // other values such as "no" or "on"; `replyplain` and `query_compact` need "true". A flag key
    // without a value changes nothing, whereas a bare `offset` resets to 0.
    const NumberCase cases[] = {
        {"limit=25", number<&Request::query_limit>, 20},
        {"limit=-3", number<&Request::query_limit>, 10},
        {"limit=abc", number<&Request::query_limit>, 0},
        {"limit=0", number<&Request::query_limit>, 0},
        {"limit=%31%35", number<&Request::query_limit>, 15},
        {"limit", number<&Request::query_limit>, 0},
        {"offset=-1", number<&Request::query_offset>, 0},
        {"offset=7x", number<&Request::query_offset>, 7},
        {"offset=+5", number<&Request::query_offset>,
         5}, // '+' decodes to a blank, which is skipped
        {"offset=%2B12", number<&Request::query_offset>, 12},
        {"offset=99999999999999999999", number<&Request::query_offset>, 2147483647},
        {"offset=5&offset", number<&Request::query_offset>, 0},
        {"part=2", number<&Request::sitemap_part>, 2},
        {"part=-2", number<&Request::sitemap_part>, 0},
        {"searchbox=false", number<&Request::searchbox>, 0},
        {"searchbox=falsey", number<&Request::searchbox>, 0},
        {"searchbox=no", number<&Request::searchbox>, 1},
        {"searchbox=%66alse", number<&Request::searchbox>, 1},
        {"searchbox=true&searchbox", number<&Request::searchbox>, 1},
        {"searchbox", number<&Request::searchbox>, 0},
        {"replyplain=true", number<&Request::reply_plain>, 1},
        {"replyplain=True", number<&Request::reply_plain>, 0},
        {"replyplain=truest", number<&Request::reply_plain>, 1},
        {"replyplain=true&replyplain", number<&Request::reply_plain>, 1},
        {"query_compact=true", number<&Request::query_compact>, 1},
        {"query_compact=yes", number<&Request::query_compact>, 0},
        {"search_devel=false", number<&Request::search_devel>, 0},
        {"search_devel", number<&Request::search_devel>, 1},
        {"search_orvale3=false", number<&Request::search_orvale3>, 0},
        {"search_orvale2=true", number<&Request::search_orvale2>, 1},
        {"search_orvale1=1", number<&Request::search_orvale1>, 1},
        {"search_i586=false", archFlag<0>, 0},
        {"search_x86_64=true", archFlag<1>, 1},
        {"search_arm=on", archFlag<2>, 1},
        {"search_sources=true", number<&Request::search_sources>, 1},
        {"search_files=true&search_files=false", number<&Request::search_files>, 0},
        {"Search_files=true", number<&Request::search_files>, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        // The temporary Parsed lives to the end of the full expression, and `field` returns an int
        // by value, so nothing points into the buffer after it is gone.
        EXPECT_EQ(c.field(Parsed(c.queryString).request), c.expected);
    }
}

// Like NumberCase, but for text members, which share one type, so an ordinary pointer to member is
// enough.
struct TextCase {
    const char* queryString;
    const char* Request::*field;
    const char* expected; // null: the field is null
};

TEST(RequestParser, Texts) {
    // The rows fit a tokenizer that skips leading delimiters, reads a key up to '=' and a value up
    // to '&'. So "query=&limit=5" gives `query` the value "limit=5", and "package&arch=i586" holds
    // one unknown key, "package&arch". Decoding comes after the split, which lets %26 put an '&'
    // into a package name. It differs by key: `query` and `path` turn '+' into a blank, `package`
    // keeps it, and `repository` is not decoded. A bare repeated key clears `package`, `arch` and
    // `path` to null but leaves `replytag` as it was.
    const TextCase cases[] = {
        {"query=gtk%2B+theme", &Request::query, "gtk+ theme"},
        {"query", &Request::query, ""},
        {"query=&limit=5", &Request::query, "limit=5"},
        {"==query=bash", &Request::query, "bash"},
        {"%71uery=bash", &Request::query, ""},
        {"package=bash&arch=i586", &Request::query_arch, "i586"},
        // Names come back from links percent-encoded where they hold other characters than
        // RPM's; '+' is one of RPM's.
        {"package=bash%26repository%3dorvale3%23", &Request::query_package,
         "bash&repository=orvale3#"},
        {"package=gtk+", &Request::query_package, "gtk+"},
        {"package=50%", &Request::query_package, "50%"},
        {"package=x&package", &Request::query_package, nullptr},
        {"package&arch=i586", &Request::query_package, nullptr},
        {"repository=or%76ale2", &Request::query_repository, "or%76ale2"},
        {"repository", &Request::query_repository, nullptr},
        {"arch=x86_64&arch", &Request::query_arch, nullptr},
        {"path=/usr/bin", &Request::query_path, "/usr/bin"},
        {"path=/usr/a%20b+c%2fd", &Request::query_path, "/usr/a b+c/d"},
        {"path=/x&path", &Request::query_path, nullptr},
        {"lang=de_DE.UTF-8@euro", &Request::lang, "de_DE.UTF-8@euro"},
        {"lang=de;rm", &Request::lang, ""},
        {"lang=../../x", &Request::lang, ""},
        {"lang", &Request::lang, nullptr},
        {"replytag=queryreply2", &Request::reply_xmltag, "queryreply2"},
        {"replytag=_x-1.y", &Request::reply_xmltag, "_x-1.y"},
        {"replytag=a<b", &Request::reply_xmltag, "queryreply"},
        {"replytag=a>b", &Request::reply_xmltag, "queryreply"},
        {"replytag=a+b", &Request::reply_xmltag, "queryreply"},
        {"replytag=a%22b", &Request::reply_xmltag, "queryreply"},
        {"replytag='a'", &Request::reply_xmltag, "queryreply"},
        {"replytag=9lives", &Request::reply_xmltag, "queryreply"},
        {"replytag=-x", &Request::reply_xmltag, "queryreply"},
        {"replytag=ok&replytag", &Request::reply_xmltag, "ok"},
        {"replytag", &Request::reply_xmltag, "queryreply"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        // Needs a name here, unlike in the number tests: `value` may point into its buffer and is
        // read in the statements below.
        const Parsed parsed(c.queryString);
        const char* value = parsed.request.*c.field;
        // Null and empty are different results: "lang" gives null, "lang=de;rm" gives "".
        // EXPECT_STREQ also keeps them apart. In the null branch `value` is streamed only on
        // failure, when it is not null.
        if (c.expected)
            EXPECT_STREQ(value, c.expected);
        else
            EXPECT_EQ(value, nullptr) << value;
    }
}

TEST(RequestParser, DefaultsStandWithoutTheirKeys) {
    // An unknown key, so the parser runs over a real pair without touching any of the fields
    // below.
    const Parsed parsed("foo=bar");
    const Request& r = parsed.request;
    EXPECT_STREQ(r.query, "");
    EXPECT_EQ(r.query_package, nullptr);
    EXPECT_STREQ(r.query_repository, "devel");
    EXPECT_EQ(r.query_arch, nullptr);
    EXPECT_EQ(r.query_path, nullptr);
    EXPECT_STREQ(r.lang, "");
    EXPECT_STREQ(r.reply_xmltag, "queryreply");
    EXPECT_EQ(r.query_limit, 10);
    EXPECT_EQ(r.query_offset, 0);
    EXPECT_EQ(r.reply_plain, 0);
    EXPECT_EQ(r.searchbox, 0);
    EXPECT_EQ(r.query_compact, 0);
    // Only i586 is searched by default. The last two slots have empty names in ARCHS and their
    // flags stay 0.
    const int archs[ARCHS_COUNT] = {1, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<int>(r.query_archs, r.query_archs + ARCHS_COUNT),
              std::vector<int>(archs, archs + ARCHS_COUNT));
    EXPECT_EQ(std::vector<std::string>(ARCHS, ARCHS + ARCHS_COUNT),
              (std::vector<std::string>{"i586", "x86_64", "arm", "", ""}));
}

// Holds strings rather than literals because some rows are built at run time to reach the size
// limit.
struct NextCase {
    std::string queryString;
    std::string expected;
};

TEST(RequestParser, PassThroughText) {
    const std::string longValue(5000, 'a');
    // "k=" and 4092 characters and the '&' fill the buffer exactly; the '&' is then removed.
    const std::string fullPair = "k=" + std::string(4092, 'b');
    // The text keeps pairs as they were written, still encoded and with repeats, and drops the
    // keys that page links set themselves, such as `limit`, `offset` and `format`. In
    // "query=bash&&limit=5" the second '&' becomes part of the key "&limit", which is unknown and
    // therefore kept. The text ends at 4095 characters: "x=" leaves room for 4093 of the 5000
    // letters, and after `fullPair` with its '&' (2 + 4092 + 1) nothing of "y=z" fits.
    const NextCase cases[] = {
        {"query=foo&search_devel=false&foo=bar&limit=5&offset=10",
         "query=foo&search_devel=false&foo=bar"},
        {"query=gtk%2B+theme", "query=gtk%2B+theme"},
        {"package=bash&repository=devel&arch=i586&path=/&lang=C&replytag=x&replyplain=true"
         "&query_compact=true&searchbox=true",
         ""},
        {"a&b=c&query=x", "a&b=c&query=x"},
        {"query=&limit=5", "query=limit=5"},
        {"query=bash&&limit=5", "query=bash&&limit=5"},
        {"foo=1&foo=2&search_arm=true&search_arm=false",
         "foo=1&foo=2&search_arm=true&search_arm=false"},
        {"foo=bar&", "foo=bar"},
        {"query=x&format=json&format=y", "query=x"},
        {"query", ""},
        {"unknown", ""},
        {"search_files", ""},
        {"x=" + longValue, "x=" + longValue.substr(0, 4093)},
        {fullPair + "&y=z", fullPair},
    };
    for (const NextCase& c : cases) {
        // Cut short so that the 5000-character row does not flood a failure message.
        SCOPED_TRACE(c.queryString.substr(0, 80));
        EXPECT_EQ(Parsed(c.queryString).request.query_next, c.expected);
    }
}

struct FormatCase {
    const char* queryString;
    ReplyFormat expected;
};

// "format" names the reply's format exactly, case and encoding included; without a value it
// leaves the page.
TEST(RequestParser, ReplyFormat) {
    // Unlike the flags, the whole value must match, so "jsonp" is Unknown. The last `format` wins
    // even when it is not known: "format=atom&format=rss" does not fall back to Atom.
    const FormatCase cases[] = {
        {"query=x", ReplyFormat::Page},
        {"format=json", ReplyFormat::Json},
        {"format=atom", ReplyFormat::Atom},
        {"format=suggest&query=lib", ReplyFormat::Suggest},
        {"format=html&query=lib", ReplyFormat::Html},
        {"format=sitemap&repository=devel", ReplyFormat::Sitemap},
        {"format=HTML", ReplyFormat::Unknown},
        {"format=json&format=atom", ReplyFormat::Atom},
        {"format", ReplyFormat::Page},
        {"format=JSON", ReplyFormat::Unknown},
        {"format=jsonp", ReplyFormat::Unknown},
        {"format=%6Ason", ReplyFormat::Unknown},
        {"format=&query=x", ReplyFormat::Unknown}, // the value is "query=x"
        {"format=atom&format=rss", ReplyFormat::Unknown},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        EXPECT_EQ(Parsed(c.queryString).request.format, c.expected);
    }
}

// The expected search flags of the four repository groups once the whole query string has been
// read.
struct ForcingCase {
    const char* queryString;
    int devel, orvale3, orvale2, orvale1;
};

TEST(RequestParser, PackagePagesSearchTheGroupOfTheirRepository) {
    // Without a package the flags stand as given, starting from devel and orvale3 on. With one,
    // the group of its repository replaces them wherever the keys appear: orvale2 switches off
    // devel and orvale1 even though both were asked for later. "package=bash" alone uses the
    // default repository, devel. A repository outside the groups ("other") or a cleared one forces
    // nothing, and neither does `package` without a value.
    const ForcingCase cases[] = {
        {"package=bash", 1, 0, 0, 0},
        {"package=bash&repository=devel-updates", 1, 0, 0, 0},
        {"package=bash&repository=orvale3", 0, 1, 0, 0},
        {"package=bash&repository=orvale2&search_devel=true&search_orvale1=true", 0, 0, 1, 0},
        {"search_devel=false&repository=orvale1&package=bash", 0, 0, 0, 1},
        {"package=bash&repository=other&search_orvale1=true", 1, 1, 0, 1},
        {"search_orvale2=true&package=bash&repository", 1, 1, 1, 0},
        {"repository=orvale2", 1, 1, 0, 0},
        {"search_orvale2=true&package", 1, 1, 1, 0},
    };
    for (const ForcingCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        const Parsed parsed(c.queryString);
        EXPECT_EQ(parsed.request.search_devel, c.devel);
        EXPECT_EQ(parsed.request.search_orvale3, c.orvale3);
        EXPECT_EQ(parsed.request.search_orvale2, c.orvale2);
        EXPECT_EQ(parsed.request.search_orvale1, c.orvale1);
    }
}

// Reads a registry of repositories with the given tags, in this order.
void readRegistry(const TempDir& dir, const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags)
        text += "[" + tag + "]\nREPOSITORY_DIR=/r/\n";
    // A fatal assertion returns from this function only and requires it to return void; the caller
    // carries on after a failure.
    ASSERT_NE(read_configuration(dir.write("tarnwick.conf", text).c_str()), nullptr);
}

// Joins the tags with commas in the order chosen, so that one comparison checks both selection and
// order; no repositories give an empty text.
std::string chosenTags(const Request& request) {
    std::string tags;
    for (const configTag* ct : request.query_repositories)
        tags += (tags.empty() ? "" : ",") + std::string(ct->tag);
    return tags;
}

struct ChoiceCase {
    const char* queryString;
    const char* expected;
};

TEST(RequestParser, RepositoriesToSearch) {
    TempDir dir;
    // Groups come in a fixed order, devel before orvale3 before orvale1, and the registry's order
    // counts only within a group: orvale3 is registered first but listed after devel. A tag
    // belongs to a group by its beginning, case included, so "develop" is in and "Devel" is out.
    const ChoiceCase cases[] = {
        {"query=x", "devel,develop,orvale3,orvale3-updates"},
        {"package=bash&repository=orvale2", "orvale2"},
        {"query=x&search_orvale1=true&search_devel=false", "orvale3,orvale3-updates,orvale1"},
        {"query=x&search_orvale3=false&search_devel=false", ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        // One child per row, so each starts without the registry a previous row has read.
        expectInChild([&] {
            readRegistry(dir, {"orvale3", "devel", "orvale2", "other", "orvale3-updates", "develop",
                               "orvale1", "Devel"});
            // The registry has to be read first, because parseRequest picks the repositories while
            // it builds the record.
            EXPECT_EQ(chosenTags(Parsed(c.queryString).request), c.expected);
        });
    }
}

TEST(RequestParser, RepositoriesToSearchStopAtNinetyNine) {
    TempDir dir;
    expectInChild([&] {
        // All 120 tags begin with "devel", so the default search would match each of them and only
        // the bound cuts the list.
        std::vector<std::string> tags;
        for (int i = 0; i < 120; ++i)
            tags.push_back("devel" + std::to_string(i));
        readRegistry(dir, tags);
        const Parsed parsed("query=x");
        // Fatal, as the next line indexes the list. The first 99 in registry order are kept,
        // devel0 to devel98, so index 98 is the last.
        ASSERT_EQ(parsed.request.query_repositories.size(), MAX_QUERY_REPOSITORIES);
        EXPECT_STREQ(parsed.request.query_repositories[98]->tag, "devel98");
    });
}

} // namespace
