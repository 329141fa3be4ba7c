// Whole requests for the framing of the replies for programs ("format"): an unknown format and a
// format a page does not answer in are refused with a one-line reason, a JSON reply carries its
// content type and the Last-Modified of the newest database it read (none for a database changed
// less than a second ago), and a valid If-Modified-Since at or after that time and not later than
// the clock gets "304 Not Modified" with no body.
#include "cgi_runner.h"
#include "fixture.h"
#include "http_date.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The searches and browses below expect dates derived from this whole-second time, because an HTTP
// date has no smaller unit and a fraction would be lost in the comparison.
constexpr std::time_t kFilesTime = 1700000000; // Tue, 14 Nov 2023 22:13:20 GMT
const std::string kBrowse = "format=json&repository=devel&arch=i586&path=/usr";

class ReplyFormat : public ::testing::Test {
  protected:
    // The time is set after buildFixture, since writing a file gives it the current time. The
    // browse tests hold only while kBrowse reads no database newer than this one.
    void SetUp() override {
        buildFixture("filebrowser", dir);
        setTime("devel-i586-files.db", kFilesTime);
    }

    // A failed ASSERT leaves only this helper, so the calling test runs on with the old file time.
    void setTime(const std::string& file, std::time_t time) {
        const utimbuf times{time, time};
        ASSERT_EQ(utime((dir.path() / file).c_str(), &times), 0) << file;
    }

    // The exit status must be 0 even for a refusal or a 304, which show only in the reply's
    // header. Entries of env have the form NAME=value.
    CgiResult get(const std::string& query, const std::vector<std::string>& env = {}) {
        CgiResult reply = runCgi(dir.path(), query, env);
        EXPECT_EQ(reply.status, 0) << reply.err;
        return reply;
    }

    void expectRefused(const std::string& query, const std::string& status) {
        SCOPED_TRACE(query);
        const CgiResult reply = get(query);
        EXPECT_EQ(reply.header, "Status: " + status + "\nContent-Type: text/plain;charset=utf-8");
        // Without this check an empty body would pass the next one: size() - 1 wraps round to
        // npos, which is also what find returns.
        ASSERT_FALSE(reply.body.empty());
        EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << reply.body; // one line
        EXPECT_EQ(reply.body.find('<'), std::string::npos) << reply.body;      // not a page
    }

    TempDir dir;
};

// Format names are case-sensitive and an empty value is no default. %6A is the escape of j, so the
// last query spells json only once decoded, and it is still refused.
TEST_F(ReplyFormat, UnknownFormatIsABadRequest) {
    for (const char* query : {"format=xml&repository=devel&path=/", "format=JSON&query=bash",
                              "format=&query=bash", "query=bash&format=%6Ason"})
        expectRefused(query, "400 Bad Request");
}

TEST_F(ReplyFormat, FormatThePageDoesNotAnswerInIsABadRequest) {
    for (const char* query :
         {"format=atom&repository=devel&path=/", "format=atom", "format=atom&query=bash"})
        expectRefused(query, "400 Bad Request");
}

TEST_F(ReplyFormat, UnknownRepositoryIsNotFound) {
    expectRefused("format=json&repository=nosuch&path=/", "404 Not Found");
    // Here the repository exists, and the architecture alone leads to the 404.
    expectRefused("format=json&repository=devel&arch=x86_64&path=/", "404 Not Found");
}

TEST_F(ReplyFormat, JsonCarriesItsTypeAndTheDatabaseTime) {
    const CgiResult reply = get(kBrowse);
    EXPECT_EQ(reply.header, "Content-Type: application/json;charset=utf-8\nLast-Modified: " +
                                httpdate::format(kFilesTime));
    EXPECT_EQ(reply.body.rfind("{\"repository\":\"devel\",", 0), 0u) << reply.body;
}

TEST_F(ReplyFormat, NotModifiedAtOrAfterTheDatabaseTime) {
    const CgiResult full = get(kBrowse);
    const struct {
        std::string since;
        bool notModified;
    } cases[] = {
        {httpdate::format(kFilesTime), true},
        {httpdate::format(kFilesTime + 86400), true},
        {"Tuesday, 14-Nov-23 22:13:20 GMT", true},
        {httpdate::format(kFilesTime - 1), false},
        {"yesterday", false},
        // Ignored: a date later than the server's clock, and invalid dates after the file's.
        {httpdate::format(std::time(nullptr) + 86400), false},
        {"Wed, 31 Feb 2024 00:00:00 GMT", false},
        {"Mon, 14 Nov 2024 00:00:00 GMT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        const CgiResult reply = get(kBrowse, {"HTTP_IF_MODIFIED_SINCE=" + c.since});
        if (c.notModified) {
            EXPECT_EQ(reply.header,
                      "Status: 304 Not Modified\nLast-Modified: " + httpdate::format(kFilesTime));
            EXPECT_EQ(reply.body, "");
        } else {
            EXPECT_EQ(reply.header, full.header);
            EXPECT_EQ(reply.body, full.body);
        }
    }
    // The page itself ignores the header.
    const CgiResult page = get("repository=devel&arch=i586&path=/usr",
                               {"HTTP_IF_MODIFIED_SINCE=" + httpdate::format(kFilesTime)});
    EXPECT_EQ(page.header, "Content-Type: text/xml;charset=utf-8");
}

// Last-Modified has whole seconds: a database changed less than a second ago may change again
// within the second it would name, so it gets no Last-Modified and no 304 yet.
TEST_F(ReplyFormat, NoTimeForADatabaseChangedLessThanASecondAgo) {
    const CgiResult full = get(kBrowse);
    const timespec times[] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() / "devel-i586-files.db").c_str(), times, 0), 0);
    const CgiResult fresh =
        get(kBrowse, {"HTTP_IF_MODIFIED_SINCE=" + httpdate::format(std::time(nullptr))});
    EXPECT_EQ(fresh.header, "Content-Type: application/json;charset=utf-8");
    EXPECT_EQ(fresh.body, full.body);

    const std::time_t older = std::time(nullptr) - 2;
    setTime("devel-i586-files.db", older);
    const CgiResult cached = get(kBrowse, {"HTTP_IF_MODIFIED_SINCE=" + httpdate::format(older)});
    EXPECT_EQ(cached.header, "Status: 304 Not Modified\nLast-Modified: " + httpdate::format(older));
}

// A search reads several databases: the newest of them gives the time, whichever it is.
TEST_F(ReplyFormat, TheNewestDatabaseReadGivesTheTime) {
    buildFixture("search", dir);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".db") setTime(entry.path().filename(), kFilesTime);
    const std::string search = "format=json&query=gtk&search_files=true";
    for (const char* newest : {"devel-sources.db", "orvale3-i586.db", "devel-i586-files.db"}) {
        SCOPED_TRACE(newest);
        setTime(newest, kFilesTime + 3600);
        const std::string lastModified = "Last-Modified: " + httpdate::format(kFilesTime + 3600);
        const CgiResult full =
            get(search, {"HTTP_IF_MODIFIED_SINCE=" + httpdate::format(kFilesTime + 3599)});
        EXPECT_EQ(full.header, "Content-Type: application/json;charset=utf-8\n" + lastModified);
        EXPECT_NE(full.body, "");
        const CgiResult cached =
            get(search, {"HTTP_IF_MODIFIED_SINCE=" + httpdate::format(kFilesTime + 3600)});
        EXPECT_EQ(cached.header, "Status: 304 Not Modified\n" + lastModified);
        EXPECT_EQ(cached.body, "");
        setTime(newest, kFilesTime);
    }
}

} // namespace
