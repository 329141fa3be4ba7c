// The pages library on its own: a program linked with it and the libraries it declares (no
// entry) calls a page in-process, and the page prints what the program answers for the same
// request.
#include <gtest/gtest.h>

#include <string>

#include "cgi_runner.h"
#include "fixture.h"
#include "pages.h"
#include "request.h"
#include "stderr_capture.h"
#include "tarnwick.h"
#include "temp_dir.h"

namespace {

TEST(PagesInProcess, FileBrowserPrintsWhatTheProgramAnswers) {
    TempDir dir;
    buildFixture("filebrowser", dir);
    ASSERT_NE(read_configuration((dir.path() / "tarnwick.conf").c_str()), nullptr);
    configTag* devel = findRepositoryByTag("devel");
    ASSERT_NE(devel, nullptr);

    for (std::string query : {"repository=devel&arch=i586&path=/usr/bin",
                              "repository=devel&path=/usr/missing/bin&replytag=browser"}) {
        SCOPED_TRACE(query);
        const std::string queryString = query; // parseRequest splits `query` in place
        const Request request = parseRequest(query.data());
        StdoutCapture capture;
        printFileBrowserHtml(request, gatherFileBrowser(request, *devel));
        const std::string page = capture.text();

        const CgiResult reply = runCgi(dir.path(), queryString);
        ASSERT_EQ(reply.status, 0);
        EXPECT_NE(page.find("ovelyn_request("), std::string::npos) << page;
        EXPECT_EQ(reply.body.substr(0, 8 + page.size()), "<ovelyn>" + page) << reply.body;
    }
}

// The search's record holds at most `limit` rows per list, whatever the databases hold, and the
// rows it counts as shown are the rows of its lists.
TEST(PagesInProcess, SearchRecordHoldsAtMostLimitRowsPerList) {
    TempDir dir;
    buildFixture("search", dir);
    ASSERT_NE(read_configuration((dir.path() / "tarnwick.conf").c_str()), nullptr);

    for (int limit : {0, 1, 2, 20}) {
        SCOPED_TRACE(limit);
        std::string query =
            "query=e&search_files=true&search_sources=true&limit=" + std::to_string(limit);
        const Request request = parseRequest(query.data());
        const SearchResults results = gatherSearch(request);
        const auto within = [limit](std::size_t rows) {
            return rows <= static_cast<std::size_t>(limit);
        };
        std::size_t rows = 0;
        ASSERT_FALSE(results.archs.empty());
        for (const ArchResults& list : results.archs) {
            ASSERT_TRUE(list.files);
            EXPECT_TRUE(within(list.packages.size()) && within(list.provides.size()) &&
                        within(list.files->size()));
            rows += list.packages.size() + list.provides.size() + list.files->size();
        }
        ASSERT_FALSE(results.sources.empty());
        for (const SourceResults& list : results.sources) {
            EXPECT_TRUE(within(list.rows.size()));
            rows += list.rows.size();
        }
        EXPECT_EQ(results.shown, static_cast<int>(rows));
        EXPECT_TRUE(limit == 0 || rows > 0);     // the fixture has rows for "e"
        EXPECT_TRUE(limit != 1 || results.more); // ... more than one in some list
    }
}

} // namespace
