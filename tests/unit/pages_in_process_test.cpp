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
        printFileBrowser(request, *devel);
        const std::string page = capture.text();

        const CgiResult reply = runCgi(dir.path(), queryString);
        ASSERT_EQ(reply.status, 0);
        EXPECT_NE(page.find("ovelyn_request("), std::string::npos) << page;
        EXPECT_EQ(reply.body.substr(0, 8 + page.size()), "<ovelyn>" + page) << reply.body;
    }
}

} // namespace
