// Whole requests for the caching headers a site turns on with OVELYN_CACHE_MAX_AGE: every page
// kind and format that reads a database carries Last-Modified (its newest file), a strong ETag
// of the files read and "Cache-Control: public, max-age=N", with its body unchanged; both kinds
// of conditional request get "304 Not Modified"; replies that read no database, or failed,
// carry "no-cache"; a malformed value is ignored with one warning.
#include "cgi_runner.h"
#include "fixture.h"
#include "http_date.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::time_t kFilesTime = 1700000000; // Tue, 14 Nov 2023 22:13:20 GMT
constexpr std::time_t kNewerTime = kFilesTime + 3600;
const std::string kCachingOn = "OVELYN_CACHE_MAX_AGE=60";
const std::string kPublic = "Cache-Control: public, max-age=60";

// One page kind in one format, and a database file it reads.
struct Kind {
    const char* query;
    const char* contentType;
    const char* fileRead;
};

const Kind kKinds[] = {
    {"repository=devel&package=bash", "text/xml;charset=utf-8", "devel-sources.db"},
    {"repository=devel&package=bash&format=json", "application/json;charset=utf-8",
     "devel-sources.db"},
    {"repository=devel&package=bash&arch=i586", "text/xml;charset=utf-8", "devel-i586.db"},
    {"repository=devel&package=bash&arch=i586&format=json", "application/json;charset=utf-8",
     "devel-i586.db"},
    {"query=bash&replyplain=true", "text/html;charset=utf-8", "orvale3-sources.db"},
    {"query=bash&format=json", "application/json;charset=utf-8", "orvale3-i586.db"},
    {"query=$latest$devel", "text/xml;charset=utf-8", "devel-x86_64.db"},
    {"query=$latest$devel&format=json", "application/json;charset=utf-8", "devel-sources.db"},
    {"query=$latest$devel&format=atom", "application/atom+xml;charset=utf-8", "devel-i586.db"},
    {"repository=devel&arch=i586&path=/usr&searchbox=true", "text/xml;charset=utf-8",
     "devel-i586-files.db"},
    {"repository=devel&arch=i586&path=/usr&format=json", "application/json;charset=utf-8",
     "devel-i586-files.db"},
    {"query=ba&format=suggest", "application/json;charset=utf-8", "orvale3-i586.db"},
};

class CachingHeaders : public ::testing::Test {
  protected:
    void SetUp() override {
        buildFixture("basic", dir);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().extension() == ".db") setTime(entry.path().filename(), kFilesTime);
    }

    void setTime(const std::string& file, std::time_t time) {
        const utimbuf times{time, time};
        ASSERT_EQ(utime((dir.path() / file).c_str(), &times), 0) << file;
    }

    CgiResult get(const std::optional<std::string>& query, std::vector<std::string> env = {}) {
        CgiResult reply = runCgi(dir.path(), query, env);
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply;
    }

    CgiResult getCached(const std::optional<std::string>& query,
                        std::vector<std::string> env = {}) {
        env.push_back(kCachingOn);
        return get(query, env);
    }

    // The ETag of the reply to `query` with caching on.
    std::string tagOf(const std::string& query) {
        const std::string header = getCached(query).header;
        std::smatch match;
        if (!std::regex_search(header, match, std::regex("\nETag: (\"[0-9a-f]{16}\")\n")))
            ADD_FAILURE() << "no ETag in " << header;
        return match.size() > 1 ? match[1].str() : "";
    }

    // Replaces `file` by a copy rewritten by another run (one byte of the library's change
    // counter in its header differs) with the same size and time.
    void replaceByRewrittenCopy(const std::string& file) {
        const fs::path path = dir.path() / file, copy = dir.path() / (file + ".new");
        fs::copy_file(path, copy);
        std::fstream bytes(copy, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekg(27);
        const char counter = static_cast<char>(bytes.get() + 1);
        bytes.seekp(27);
        bytes.put(counter);
        bytes.close();
        fs::rename(copy, path);
        setTime(file, kFilesTime);
    }

    TempDir dir;
};

TEST_F(CachingHeaders, EveryKindCarriesItsValidatorsAndItsBodyUnchanged) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.query);
        setTime(kind.fileRead, kNewerTime);
        const std::string lastModified = "Last-Modified: " + httpdate::format(kNewerTime);
        const CgiResult plain = get(kind.query);
        const CgiResult cached = getCached(kind.query);
        const std::string tag = tagOf(kind.query);
        EXPECT_EQ(cached.header, "Content-Type: " + std::string(kind.contentType) + "\n" +
                                     lastModified + "\nETag: " + tag + "\n" + kPublic);
        EXPECT_EQ(cached.body, plain.body);
        EXPECT_NE(cached.body, "");

        const std::string notModified =
            "Status: 304 Not Modified\n" + lastModified + "\nETag: " + tag + "\n" + kPublic;
        for (const std::string& condition :
             {"HTTP_IF_NONE_MATCH=" + tag,
              "HTTP_IF_MODIFIED_SINCE=" + httpdate::format(kNewerTime)}) {
            SCOPED_TRACE(condition);
            const CgiResult reply = getCached(kind.query, {condition});
            EXPECT_EQ(reply.header, notModified);
            EXPECT_EQ(reply.body, "");
        }
        setTime(kind.fileRead, kFilesTime);
    }
}

TEST_F(CachingHeaders, IfNoneMatchDecidesWhenGiven) {
    const std::string query = "query=bash";
    const std::string tag = tagOf(query);
    const std::string since = "HTTP_IF_MODIFIED_SINCE=" + httpdate::format(kFilesTime);
    const struct {
        std::vector<std::string> conditions;
        bool notModified;
    } cases[] = {
        {{"HTTP_IF_NONE_MATCH=W/" + tag}, true},
        {{"HTTP_IF_NONE_MATCH=\"0123456789abcdef\", " + tag}, true},
        {{"HTTP_IF_NONE_MATCH=*"}, true},
        {{"HTTP_IF_NONE_MATCH=\"0123456789abcdef\""}, false},
        {{"HTTP_IF_NONE_MATCH=" + tag.substr(1, 16)}, false}, // without its quotes
        {{"HTTP_IF_NONE_MATCH=\"0123456789abcdef\"", since}, false},
        {{"HTTP_IF_NONE_MATCH=" + tag, "HTTP_IF_MODIFIED_SINCE=" + httpdate::format(0)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conditions.front());
        const CgiResult reply = getCached(query, c.conditions);
        EXPECT_EQ(reply.header.rfind("Status: 304 Not Modified\n", 0) == 0, c.notModified)
            << reply.header;
        EXPECT_EQ(reply.body.empty(), c.notModified);
    }
}

// The files a search reads: any of them replaced, by a rewritten copy of the same size and
// time or by one of another time, changes the tag; a file it does not read does not, nor does
// asking again.
TEST_F(CachingHeaders, TheTagFollowsTheFilesRead) {
    const std::string query = "query=bash";
    const std::string tag = tagOf(query);
    EXPECT_EQ(tagOf(query), tag);
    setTime("devel-x86_64-files.db", kNewerTime);
    replaceByRewrittenCopy("orvale3-x86_64.db");
    EXPECT_EQ(tagOf(query), tag);

    for (const char* file :
         {"devel-i586.db", "devel-sources.db", "orvale3-i586.db", "orvale3-sources.db"}) {
        SCOPED_TRACE(file);
        const fs::path saved = dir.path() / "saved";
        fs::copy_file(dir.path() / file, saved, fs::copy_options::overwrite_existing);
        replaceByRewrittenCopy(file);
        const std::string rewritten = tagOf(query);
        EXPECT_NE(rewritten, tag);
        setTime(file, kNewerTime);
        EXPECT_NE(tagOf(query), rewritten);
        EXPECT_NE(tagOf(query), tag);
        fs::rename(saved, dir.path() / file);
        setTime(file, kFilesTime);
        EXPECT_EQ(tagOf(query), tag); // the same version again
    }
}

// A file changed less than a second ago may change again within the second: no validator yet,
// but the reply may still be kept for max-age.
TEST_F(CachingHeaders, NoValidatorForAFileChangedLessThanASecondAgo) {
    const std::string query = "repository=devel&package=bash";
    const std::time_t now = std::time(nullptr);
    setTime("devel-sources.db", now);
    const CgiResult reply = getCached(query, {"HTTP_IF_NONE_MATCH=*"});
    if (std::time(nullptr) > now) GTEST_SKIP() << "the clock passed the second meanwhile";
    EXPECT_EQ(reply.header, "Content-Type: text/xml;charset=utf-8\n" + kPublic);
    EXPECT_EQ(reply.body, get(query).body);
}

TEST_F(CachingHeaders, NoCacheForRepliesThatReadNoDatabaseOrFailed) {
    const struct {
        std::optional<std::string> query;
        const char* header; // with caching on
    } cases[] = {
        {std::nullopt, "Content-Type: text/xml;charset=utf-8\nCache-Control: no-cache"},
        {"searchbox=true", "Content-Type: text/xml;charset=utf-8\nCache-Control: no-cache"},
        {"repository=nowhere&package=bash",
         "Content-Type: text/xml;charset=utf-8\nCache-Control: no-cache"},
        {"format=json&repository=nosuch&path=/",
         "Status: 404 Not Found\nCache-Control: no-cache\nContent-Type: text/plain;charset=utf-8"},
        {"format=xml&query=bash",
         "Status: 400 Bad Request\nCache-Control: no-cache\nContent-Type: text/plain;charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.value_or("(no query string)"));
        const CgiResult cached = getCached(c.query, {"HTTP_IF_NONE_MATCH=*"});
        EXPECT_EQ(cached.header, c.header);
        EXPECT_EQ(cached.body, get(c.query).body);
    }
}

// A database that is there but cannot be read: the page's message and the 503 are not kept.
TEST_F(CachingHeaders, NoCacheForADatabaseThatCannotBeRead) {
    const std::string garbage(4096, 'x');
    dir.write("devel-sources.db", garbage);
    const CgiResult page = getCached("repository=devel&package=bash");
    EXPECT_EQ(page.header, "Content-Type: text/xml;charset=utf-8\nCache-Control: no-cache");
    EXPECT_EQ(page.body, get("repository=devel&package=bash").body);
    const CgiResult json = getCached("repository=devel&package=bash&format=json");
    EXPECT_EQ(json.header, "Status: 503 Service Unavailable\nRetry-After: 5\nCache-Control: "
                           "no-cache\nContent-Type: text/plain;charset=utf-8");
}

// Absent, empty or malformed: every reply as without the setting, conditions of If-None-Match
// ignored; a malformed value also writes one warning line.
TEST_F(CachingHeaders, AValueThatIsNoNumberOfSecondsLeavesTheRepliesAsTheyAre) {
    const std::string query = "repository=devel&package=bash&format=json";
    const CgiResult absent = get(query, {"HTTP_IF_NONE_MATCH=*"});
    EXPECT_NE(absent.body, "");
    const struct {
        const char* value;
        bool warns;
    } cases[] = {
        {"", false},   {"abc", true},         {"-5", true},         {"60s", true},
        {" 60", true}, {"99999999999", true}, {"2147483648", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const CgiResult reply =
            get(query, {std::string("OVELYN_CACHE_MAX_AGE=") + c.value, "HTTP_IF_NONE_MATCH=*"});
        EXPECT_EQ(reply.out, absent.out);
        EXPECT_EQ(reply.err, c.warns ? "WARNING: OVELYN_CACHE_MAX_AGE is not a number of seconds "
                                       "from 0 to 2147483647; the replies carry no caching "
                                       "headers\n"
                                     : "");
    }
    for (const char* value : {"0", "2147483647"}) {
        const CgiResult reply = get(query, {std::string("OVELYN_CACHE_MAX_AGE=") + value});
        EXPECT_NE(reply.header.find(std::string("\nCache-Control: public, max-age=") + value),
                  std::string::npos)
            << reply.header;
    }
}

} // namespace
