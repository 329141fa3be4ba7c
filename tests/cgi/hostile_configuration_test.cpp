// Whole requests under a configuration whose values hold markup, quotes, a CDATA end and bytes
// that are not UTF-8: the distribution name, the link and image prefixes, and a repository tag
// that the cross-repository sections name. Every XML reply must stay well-formed, with the
// values escaped for the place they are written to.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"
#include "text_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Ends a CDATA section, opens an element, ends an attribute of either quote, and is no UTF-8.
const std::string kHostile = "]]><x>&\"'\xff";
// A repository selected with devel (its tag begins with "devel") whose tag is hostile, in a
// directory whose name holds quotes (the attach statements must keep both intact).
const std::string kHostileTag = "devel'\"]]><x>";
const std::string kQuotedDir = "it's \"here\"";

// @HOSTILE@, @TAG@ and @QUOTED@ stand for the texts above, @DIR@ for the test's directory.
const char kConfiguration[] = R"([defaults]
DISTRIBUTION_NAME=Orvale@HOSTILE@
URL_SEARCH_PREFIX=/@HOSTILE@
URL_DIR=/images@HOSTILE@
ARCHS=i586
[orvale3]
REPOSITORY_DIR=@DIR@/
[devel]
REPOSITORY_DIR=@DIR@/
PARENT=orvale3
DOWNLOAD_PREFIX=http://d.example/@HOSTILE@
DOWNLOAD_DIR=@HOSTILE@
SHOWFILE_PREFIX=http://s.example/@HOSTILE@
[@TAG@]
REPOSITORY_DIR=@DIR@/@QUOTED@/
PARENT=devel
)";

class HostileConfiguration : public ::testing::Test {
  protected:
    void SetUp() override {
        buildFixture("packages", dir);
        std::filesystem::create_directory(dir.path() / kQuotedDir);
        for (const char* kind : {"-i586.db", "-sources.db"})
            std::filesystem::copy_file(dir.path() / ("devel" + std::string(kind)),
                                       dir.path() / kQuotedDir / (kHostileTag + kind));
        writeConfiguration(
            dir, replacedAll(replacedAll(replacedAll(kConfiguration, "@HOSTILE@", kHostile),
                                         "@TAG@", kHostileTag),
                             "@QUOTED@", kQuotedDir));
    }

    // The reply to `query`, checked to be well-formed with no element from the configuration.
    std::string soundReply(const std::string& query) {
        SCOPED_TRACE(query);
        const CgiResult r = runCgi(dir.path(), query);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isWellFormedXml(r.body)) << r.body;
        EXPECT_EQ(r.body.find("<x>"), std::string::npos) << r.body;
        return r.body;
    }

    TempDir dir;
};

TEST_F(HostileConfiguration, EveryPageStaysWellFormed) {
    for (const char* query : {"", "query=foo", "query=foo&query_compact=true&searchbox=true",
                              "query=foo&search_sources=true", "query=$latest$devel",
                              "repository=devel&package=foo", "path=/&repository=devel"})
        soundReply(query);
}

TEST_F(HostileConfiguration, ValuesAreEscapedForTheirPlace) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string page = soundReply("repository=devel&package=foo&arch=i586");
    // The tag in the cross-repository headings is element text.
    EXPECT_NE(page.find("Required in devel'&quot;]]&gt;&lt;x&gt; by:"), std::string::npos) << page;
    EXPECT_NE(page.find("Build required in devel'&quot;]]&gt;&lt;x&gt; by:"), std::string::npos);
    // The download and spec file prefixes are attribute text.
    EXPECT_NE(page.find("href=\"http://d.example/]]&gt;&lt;x&gt;&amp;&quot;&#39;" + fffd),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<title><![CDATA[foo - The foo library :: Orvale]]&gt;&lt;x&gt;&amp;"
                        "&quot;'" +
                        fffd + "]]></title>"),
              std::string::npos)
        << page;

    const std::string latest = soundReply("query=$latest$devel");
    EXPECT_NE(latest.find("src=\"/images]]&gt;&lt;x&gt;&amp;&quot;&#39;" + fffd + "/pkg"),
              std::string::npos)
        << latest;
    EXPECT_NE(latest.find("<a href='/]]&gt;&lt;x&gt;&amp;&quot;&#39;" + fffd + "?repository="),
              std::string::npos)
        << latest;
}

} // namespace
