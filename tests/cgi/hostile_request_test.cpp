// Whole requests with hostile query strings: very long texts, runs of separators, malformed and
// control-byte percent escapes, invalid UTF-8 and random byte strings from a fixed seed. The
// program must end normally with status 0 and every XML reply must be well-formed.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One environment string may hold at most 128 kB on Linux, so no request here is longer.
class HostileRequest : public ::testing::Test {
  protected:
    void SetUp() override { buildFixture("basic", dir); }

    // Runs one request and checks that it ended normally with a reply in its announced mode.
    void expectSoundReply(const std::string& queryString) {
        SCOPED_TRACE("QUERY_STRING starts with: " + queryString.substr(0, 120));
        const CgiResult r = runCgi(dir.path(), queryString);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
        if (r.header == "Content-Type: text/xml;charset=utf-8") {
            EXPECT_TRUE(isWellFormedXml(r.body));
            EXPECT_TRUE(r.body.starts_with("<ovelyn>"));
        } else {
            EXPECT_EQ(r.header, "Content-Type: text/html;charset=utf-8");
        }
    }

    TempDir dir;
};

TEST_F(HostileRequest, LongTexts) {
    const std::string a(100000, 'a');
    for (const std::string& q : std::vector<std::string>{
             "query=" + a,
             "query=" + a + "&searchbox=true",
             "foo=" + a + "&query=bash",
             "package=" + a + "&arch=i586",
             "package=" + a,
             "path=/" + a,
             "repository=" + a + "&package=bash",
             "replytag=" + a,
             "lang=" + a,
             "limit=" + std::string(60000, '9') + "&offset=" + std::string(60000, '9') +
                 "&query=bash",
             "query=" + std::string(33000, '%') + std::string(33000, '4') + "1",
             "x=" + a.substr(0, 60000) + std::string(60000, '&'),
         })
        expectSoundReply(q);
}

TEST_F(HostileRequest, SeparatorRuns) {
    for (const std::string& q : std::vector<std::string>{
             std::string(100000, '&'),
             std::string(100000, '='),
             std::string(100000, '%'),
             std::string(100000, '+'),
             std::string("%"),
             std::string("="),
             std::string("&"),
             std::string("query=%"),
             std::string("query=%4"),
             std::string("query=&&&&"),
             std::string("query====&&&&===&&"),
             std::string("&=&=&=&=&=query=bash&searchbox=true&="),
             std::string("package=&arch=&path=&searchbox=true"),
         })
        expectSoundReply(q);
}

TEST_F(HostileRequest, ControlBytesAndInvalidUtf8) {
    std::string allEscapes;
    for (int b = 0; b < 256; ++b) {
        static const char hex[] = "0123456789abcdef";
        allEscapes += '%';
        allEscapes += hex[b >> 4];
        allEscapes += hex[b & 15];
    }
    for (const std::string& q : std::vector<std::string>{
             "query=%01%02%1b%7f%00x&searchbox=true",
             "query=%ff%fe%c3%28%ed%a0%80%f4%90%80%80&searchbox=true",
             "query=" + allEscapes + "&searchbox=true",
             "query=%5D%5D%3E%3C%2Fovelyn%3E&searchbox=true",
             "query=$" + allEscapes,
             "package=" + allEscapes + "&arch=i586",
             "package=" + allEscapes,
             "path=" + allEscapes,
             "query=bash&replytag=" + allEscapes,
             "query=bash&" + allEscapes + "=1",
             std::string("query=\x01\x02\x7f\xff\xc3&searchbox=true"),
             std::string("package=b\xff\x01sh&arch=i586"),
             std::string("path=/usr/\xc3\x28&searchbox=true"),
         })
        expectSoundReply(q);
}

// Random query strings of bytes that favour the separators, escapes and keys of the parser.
TEST_F(HostileRequest, RandomQueryStrings) {
    std::mt19937 random(20261222);
    const std::vector<std::string> pieces = {
        "=",     "&",      "%",        "+",       "%2",         "%41",       "%00",
        "%ff",   "%c3",    "query",    "package", "arch",       "path",      "repository",
        "limit", "offset", "replytag", "lang",    "replyplain", "searchbox", "search_files",
        "true",  "false",  "i586",     "devel",   "bash",       "$latest$",  "$",
        "<",     ">",      "\"",       "'",       "]]>",        "\\",        "/",
    };
    for (int round = 0; round < 150; ++round) {
        std::string q;
        const int length =
            std::uniform_int_distribution<int>(0, round % 10 == 0 ? 20000 : 200)(random);
        while (static_cast<int>(q.size()) < length) {
            if (random() % 3 == 0)
                q += static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
            else
                q += pieces[random() % pieces.size()];
        }
        expectSoundReply(q);
    }
}

} // namespace
