// Tests of the request parser: key handling, the tokenizer rule, the pass-through text of the
// page links, repository forcing and the choice of the repositories to search. Every case runs
// in a child process, so each starts from the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "request.h"
#include "tarnwick.h"
#include "temp_dir.h"

namespace {

// Parses a copy of `queryString` as the entry does (the copy lives until the process ends).
void parse(const std::string& queryString) {
    // The parser takes a writable char*, which c_str() cannot give. The argument is often a
    // temporary made from a literal and ends with the caller's statement, while the variables are
    // read after that.
    parse_request_variables(strdup(queryString.c_str()));
}

// Holds the address of the parser's variable, not its value: the table is filled before any
// parsing, and the child reads through the pointer afterwards.
struct NumberCase {
    const char* queryString;
    const int* variable;
    int expected;
};

TEST(RequestParser, NumbersAndFlags) {
    // A limit of 25 comes out as 20 and -3 as the default 10, while zero, letters and a missing
    // value give 0. An offset below zero becomes 0 and one too large for an int stops at
    // 2147483647. Flags compare only the start of the undecoded value: "falsey" counts as false
    // and "truest" as true, but "%66alse" is not false. A flag key without a value leaves the flag
    // as it was, whereas a bare limit or offset sets 0. Of repeated keys the last one wins, and
    // keys are case-sensitive.
    const NumberCase cases[] = {
        {"limit=25", &query_limit, 20},
        {"limit=-3", &query_limit, 10},
        {"limit=abc", &query_limit, 0},
        {"limit=0", &query_limit, 0},
        {"limit=%31%35", &query_limit, 15},
        {"limit", &query_limit, 0},
        {"offset=-1", &query_offset, 0},
        {"offset=7x", &query_offset, 7},
        {"offset=+5", &query_offset, 5}, // '+' decodes to a blank, which is skipped
        {"offset=%2B12", &query_offset, 12},
        {"offset=99999999999999999999", &query_offset, 2147483647},
        {"offset=5&offset", &query_offset, 0},
        {"searchbox=false", &searchbox, 0},
        {"searchbox=falsey", &searchbox, 0},
        {"searchbox=no", &searchbox, 1},
        {"searchbox=%66alse", &searchbox, 1},
        {"searchbox=true&searchbox", &searchbox, 1},
        {"searchbox", &searchbox, 0},
        {"replyplain=true", &reply_plain, 1},
        {"replyplain=True", &reply_plain, 0},
        {"replyplain=truest", &reply_plain, 1},
        {"replyplain=true&replyplain", &reply_plain, 1},
        {"query_compact=true", &query_compact, 1},
        {"query_compact=yes", &query_compact, 0},
        {"search_devel=false", &search_devel, 0},
        {"search_devel", &search_devel, 1},
        {"search_orvale3=false", &search_orvale3, 0},
        {"search_orvale2=true", &search_orvale2, 1},
        {"search_orvale1=1", &search_orvale1, 1},
        {"search_i586=false", &query_archs[0], 0},
        {"search_x86_64=true", &query_archs[1], 1},
        {"search_arm=on", &query_archs[2], 1},
        {"search_sources=true", &search_sources, 1},
        {"search_files=true&search_files=false", &search_files, 0},
        {"Search_files=true", &search_files, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        // The parser writes to global variables. Without a fresh process a case such as a bare
        // "searchbox" would see what the case before it had set.
        expectInChild([&] {
            parse(c.queryString);
            EXPECT_EQ(*c.variable, c.expected);
        });
    }
}

// The extra level of pointer is needed because the parser sets the char* itself; its value is
// known only after parsing.
struct TextCase {
    const char* queryString;
    char* const* variable;
    const char* expected; // null: the variable is null
};

TEST(RequestParser, Texts) {
    // A key runs to the next '=' and a value to the next '&', with leading delimiters skipped. So
    // "query=&limit=5" gives query the value "limit=5", and "package&arch=i586" is one unknown
    // key. Keys are not decoded. In values, '+' becomes a blank for query but stays for package
    // and path, and repository keeps even its percent codes. A lang with characters that are not
    // accepted becomes empty, while an unfit replytag leaves the default "queryreply".
    const TextCase cases[] = {
        {"query=gtk%2B+theme", &query, "gtk+ theme"},
        {"query", &query, ""},
        {"query=&limit=5", &query, "limit=5"},
        {"==query=bash", &query, "bash"},
        {"%71uery=bash", &query, ""},
        {"package=bash&arch=i586", &query_arch, "i586"},
        // Names come back from links percent-encoded where they hold other characters than
        // RPM's; '+' is one of RPM's.
        {"package=bash%26repository%3dorvale3%23", &query_package, "bash&repository=orvale3#"},
        {"package=gtk+", &query_package, "gtk+"},
        {"package=50%", &query_package, "50%"},
        {"package=x&package", &query_package, nullptr},
        {"package&arch=i586", &query_package, nullptr},
        {"repository=or%76ale2", &query_repository, "or%76ale2"},
        {"repository", &query_repository, nullptr},
        {"arch=x86_64&arch", &query_arch, nullptr},
        {"path=/usr/bin", &query_path, "/usr/bin"},
        {"path=/usr/a%20b+c%2fd", &query_path, "/usr/a b+c/d"},
        {"path=/x&path", &query_path, nullptr},
        {"lang=de_DE.UTF-8@euro", &lang, "de_DE.UTF-8@euro"},
        {"lang=de;rm", &lang, ""},
        {"lang=../../x", &lang, ""},
        {"lang", &lang, nullptr},
        {"replytag=queryreply2", &reply_xmltag, "queryreply2"},
        {"replytag=_x-1.y", &reply_xmltag, "_x-1.y"},
        {"replytag=a<b", &reply_xmltag, "queryreply"},
        {"replytag=a>b", &reply_xmltag, "queryreply"},
        {"replytag=a+b", &reply_xmltag, "queryreply"},
        {"replytag=a%22b", &reply_xmltag, "queryreply"},
        {"replytag='a'", &reply_xmltag, "queryreply"},
        {"replytag=9lives", &reply_xmltag, "queryreply"},
        {"replytag=-x", &reply_xmltag, "queryreply"},
        {"replytag=ok&replytag", &reply_xmltag, "ok"},
        {"replytag", &reply_xmltag, "queryreply"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        expectInChild([&] {
            parse(c.queryString);
            // Null and the empty string are different results: "lang=de;rm" leaves an empty text,
            // a bare "lang" leaves null.
            if (c.expected)
                EXPECT_STREQ(*c.variable, c.expected);
            else
                EXPECT_EQ(*c.variable, nullptr) << *c.variable;
        });
    }
}

TEST(RequestParser, DefaultsStandWithoutTheirKeys) {
    expectInChild([] {
        // An unknown key with a value takes the parser through a full round without setting any of
        // the variables below.
        parse("foo=bar");
        EXPECT_STREQ(query, "");
        EXPECT_EQ(query_package, nullptr);
        EXPECT_STREQ(query_repository, "devel");
        EXPECT_EQ(query_arch, nullptr);
        EXPECT_EQ(query_path, nullptr);
        EXPECT_STREQ(lang, "");
        EXPECT_STREQ(reply_xmltag, "queryreply");
        EXPECT_EQ(query_limit, 10);
        EXPECT_EQ(query_offset, 0);
        EXPECT_EQ(reply_plain, 0);
        EXPECT_EQ(searchbox, 0);
        EXPECT_EQ(query_compact, 0);
        const int archs[ARCHS_COUNT] = {1, 0, 0, 0, 0};
        // Compared as vectors so that all slots are checked at once and a failure prints both
        // lists.
        EXPECT_EQ(std::vector<int>(query_archs, query_archs + ARCHS_COUNT),
                  std::vector<int>(archs, archs + ARCHS_COUNT));
        // The names stand in the same order as the flags in query_archs, so the one flag set by
        // default, slot 0, is i586. The last two slots have no name.
        EXPECT_EQ(std::vector<std::string>(ARCHS, ARCHS + ARCHS_COUNT),
                  (std::vector<std::string>{"i586", "x86_64", "arm", "", ""}));
    });
}

// Owns its texts, unlike the other case types, because some of them are put together at run time.
struct NextCase {
    std::string queryString;
    std::string expected;
};

TEST(RequestParser, PassThroughText) {
    // Longer than the pass-through text can grow: "x=" and the first 4093 characters, 4095 in all,
    // are what remains of it.
    const std::string longValue(5000, 'a');
    // "k=" and 4092 characters and the '&' fill the buffer exactly; the '&' is then removed.
    const std::string fullPair = "k=" + std::string(4092, 'b');
    // The text keeps query, the search_ keys and unknown keys, in their order, with repeats and
    // percent codes as they came. Keys such as limit, offset, package and lang are dropped, and so
    // is a key without a value. In "query=bash&&limit=5" the second key is read as "&limit", which
    // is unknown, and so it stays.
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
        {"query", ""},
        {"unknown", ""},
        {"search_files", ""},
        {"x=" + longValue, "x=" + longValue.substr(0, 4093)},
        {fullPair + "&y=z", fullPair},
    };
    for (const NextCase& c : cases) {
        // Cut to 80 characters, or the trace of the 5000-character case would bury the message.
        SCOPED_TRACE(c.queryString.substr(0, 80));
        expectInChild([&] {
            parse(c.queryString);
            EXPECT_EQ(std::string(query_next), c.expected);
        });
    }
}

// The four numbers are the expected search flags, in the order in which the child compares them.
struct ForcingCase {
    const char* queryString;
    int devel, orvale3, orvale2, orvale1;
};

TEST(RequestParser, PackagePagesSearchTheGroupOfTheirRepository) {
    // With a package and a repository of a known group, only that group is searched, whatever the
    // search_ keys say and wherever they stand. A package alone falls under the default
    // repository, devel, and "devel-updates" belongs to the devel group. With an unknown
    // repository, a repository key without a value or no package name, the flags stay as
    // requested: devel and orvale3 are on by default, and search_orvale1=true adds the fourth.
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
        expectInChild([&] {
            parse(c.queryString);
            EXPECT_EQ(search_devel, c.devel);
            EXPECT_EQ(search_orvale3, c.orvale3);
            EXPECT_EQ(search_orvale2, c.orvale2);
            EXPECT_EQ(search_orvale1, c.orvale1);
        });
    }
}

// Reads a registry of repositories with the given tags, in this order.
void readRegistry(const TempDir& dir, const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags)
        text += "[" + tag + "]\nREPOSITORY_DIR=/r/\n";
    // A failed ASSERT returns from this helper only, which is why it has to be void; the calling
    // case goes on.
    ASSERT_NE(read_configuration(dir.write("tarnwick.conf", text).c_str()), nullptr);
}

// Joins the tags in the order of the list, so the comparison checks order as well as choice. The
// list ends with a null entry, and an empty list gives an empty string.
std::string chosenTags() {
    std::string tags;
    for (configTag** ct = query_repositories; *ct; ++ct)
        tags += (tags.empty() ? "" : ",") + std::string((*ct)->tag);
    return tags;
}

struct ChoiceCase {
    const char* queryString;
    const char* expected;
};

TEST(RequestParser, RepositoriesToSearch) {
    TempDir dir;
    // The result is ordered by group, devel first, and within a group as in the registry: orvale3
    // is read before devel but comes after it. A tag belongs to a group by its beginning, so
    // "develop" goes with devel. "Devel" does not, since case counts, and "other" is in no group.
    const ChoiceCase cases[] = {
        {"query=x", "devel,develop,orvale3,orvale3-updates"},
        {"package=bash&repository=orvale2", "orvale2"},
        {"query=x&search_orvale1=true&search_devel=false", "orvale3,orvale3-updates,orvale1"},
        {"query=x&search_orvale3=false&search_devel=false", ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.queryString);
        expectInChild([&] {
            // The registry has to be read before the query string, because parsing picks the
            // repositories from it.
            readRegistry(dir, {"orvale3", "devel", "orvale2", "other", "orvale3-updates", "develop",
                               "orvale1", "Devel"});
            parse(c.queryString);
            EXPECT_EQ(chosenTags(), c.expected);
        });
    }
}

TEST(RequestParser, RepositoriesToSearchStopAtNinetyNine) {
    TempDir dir;
    expectInChild([&] {
        std::vector<std::string> tags;
        // Every tag begins with "devel", so all 120 qualify and only the size of the list can hold
        // them back.
        for (int i = 0; i < 120; ++i)
            tags.push_back("devel" + std::to_string(i));
        readRegistry(dir, tags);
        parse("query=x");
        int count = 0;
        while (query_repositories[count])
            ++count;
        EXPECT_EQ(count, MAX_QUERY_REPOSITORIES);
        // The last entry kept is the 99th of the registry, so the surplus is cut from the end. The
        // count above has also shown that the null entry still follows it.
        EXPECT_STREQ(query_repositories[98]->tag, "devel98");
    });
}

} // namespace
