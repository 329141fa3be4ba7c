// The site keeps answering while ovelyn-index rewrites its repository: lighttpd runs the CGI for
// concurrent clients while the writer rewrites the same repository several times, each time with
// other contents. Every reply must be complete and well-formed, or, where a binary package page
// met the files of two runs, a page that leaves out the file of the other run.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "demo_server.h"
#include "http_client.h"
#include "index_site.h"

namespace fs = std::filesystem;

namespace {

constexpr int CLIENTS = 4;
constexpr int REWRITES = 20;

const char* const REQUESTS[] = {
    "repository=devel&package=rtcore&arch=i586",
    "repository=devel&package=rtcore&arch=i586&format=json",
    "repository=devel&package=rtcore",
    "query=zephyrine",
    "query=$latest$devel",
    "repository=devel&arch=x86_64&path=/usr/bin",
};

// lighttpd's configuration and the CGI (the test variant, which reads the tarnwick.conf beside
// it) in `dir`, for DemoServer.
void writeServerSite(const IndexSite& site, const fs::path& dir) {
    fs::create_directories(dir / "htdocs/cgi-bin");
    fs::create_directories(dir / "log");
    fs::copy_file(OVELYN_TEST_CGI, dir / "htdocs/cgi-bin/ovelyn");
    fs::copy_file(site.config(), dir / "htdocs/cgi-bin/tarnwick.conf");
    std::ofstream(dir / "lighttpd.conf")
        << "server.modules = (\"mod_cgi\", \"mod_setenv\")\n"
           "server.bind = \"127.0.0.1\"\n"
           // A sanitizer build of the CGI runs with leak detection off, as runCgi has it.
           "setenv.add-environment = (\"ASAN_OPTIONS\" => \"detect_leaks=0\")\n"
           "server.port = env.OVELYN_DEMO_PORT\n"
           "server.document-root = \""
        << (dir / "htdocs").string() << "\"\nserver.errorlog = \""
        << (dir / "log/error.log").string()
        << "\"\n$HTTP[\"url\"] =~ \"^/cgi-bin/\" {\n  cgi.assign = (\"/ovelyn\" => \"\")\n}\n";
}

// Moves the rtextra packages out of the repository, or back in.
void toggleRtextra(const IndexSite& site, bool present) {
    const fs::path aside = site.dir() / "aside";
    for (const char* folder : {"RPMS.i586", "RPMS.x86_64", "SRPMS.base"}) {
        const fs::path in = site.repository() / folder, out = aside / folder;
        fs::create_directories(out);
        const fs::path& from = present ? out : in;
        const fs::path& to = present ? in : out;
        for (const auto& entry : fs::directory_iterator(from))
            if (entry.path().filename().string().starts_with("rtextra-"))
                fs::rename(entry.path(), to / entry.path().filename());
    }
}

// Whether `reply` said it could not read its files instead of showing what it had read: a
// complete page that says so, or the 503 of a reply for programs.
bool isWithheld(const HttpReply& reply) {
    if (!reply.received) return false;
    if (reply.status == 503)
        return reply.body.find("cannot be read just now; please try again in a moment.") !=
               std::string::npos;
    return reply.status == 200 && reply.body.ends_with("</ovelyn>\n") &&
           isWellFormedXml(reply.body) &&
           reply.body.find("The package databases cannot be read just now.") != std::string::npos;
}

// What a reply is compared by: its status and its body (the header lines carry the time).
std::string replyText(const HttpReply& reply) {
    if (!reply.received) return "not received: " + reply.error;
    return std::to_string(reply.status) + "\n" + reply.body;
}

// The reply of each of REQUESTS.
std::vector<std::string> replies(const DemoServer& server) {
    std::vector<std::string> texts;
    for (const char* query : REQUESTS)
        texts.push_back(replyText(httpGet(server.port(), std::string("/cgi-bin/ovelyn?") + query)));
    return texts;
}

// The counts of the replies during the rewrites: equal to the reply of both states (a request
// that rtextra does not touch), to that of the repository with rtextra, to that without it, the
// message of a page that met the files of two runs for longer than its runs again last, and any
// other.
struct Counts {
    int either = 0;
    int withRtextra = 0;
    int withoutRtextra = 0;
    int withheld = 0;
    std::vector<std::string> others; // the first few, with their requests
};

TEST(IndexServedRewrite, EveryReplyIsThatOfOneCompleteRun) {
    xmlInitParser();
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    const fs::path serverDir = site.dir() / "server";
    writeServerSite(site, serverDir);
    DemoServer server(serverDir);

    // The replies of the two states the rewrites alternate between.
    const std::vector<std::string> with = replies(server);
    toggleRtextra(site, false);
    ASSERT_EQ(site.index().status, 0);
    const std::vector<std::string> without = replies(server);
    for (std::size_t i = 0; i < std::size(REQUESTS); i++)
        ASSERT_TRUE(with[i].starts_with("200\n")) << REQUESTS[i] << "\n" << with[i];
    ASSERT_NE(with, without) << "the two states must differ";

    std::atomic<bool> writing{true};
    std::mutex lock;
    Counts counts;
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; client++)
        clients.emplace_back([&, client] {
            for (std::size_t n = client; writing; n++) {
                const std::size_t i = n % std::size(REQUESTS);
                const HttpReply reply =
                    httpGet(server.port(), std::string("/cgi-bin/ovelyn?") + REQUESTS[i]);
                const std::string text = replyText(reply);
                std::lock_guard<std::mutex> hold(lock);
                if (text == with[i] && text == without[i])
                    counts.either++;
                else if (text == with[i])
                    counts.withRtextra++;
                else if (text == without[i])
                    counts.withoutRtextra++;
                else if (isWithheld(reply))
                    counts.withheld++;
                else if (counts.others.size() < 5)
                    counts.others.push_back(std::string(REQUESTS[i]) + ":\n" + text);
            }
        });
    for (int rewrite = 0; rewrite < REWRITES; rewrite++) {
        toggleRtextra(site, rewrite % 2 == 0);
        const ProgramResult result = site.index();
        EXPECT_EQ(result.status, 0) << result.err;
    }
    writing = false;
    for (std::thread& client : clients)
        client.join();
    server.stop();

    std::cout << "during " << REWRITES << " rewrites: " << counts.either
              << " replies the same in both states, " << counts.withRtextra
              << " of the repository with rtextra, " << counts.withoutRtextra << " without it, "
              << counts.withheld << " withheld (files of two runs), " << counts.others.size()
              << " other\n";
    EXPECT_EQ(counts.others, std::vector<std::string>{});
    EXPECT_EQ(counts.withheld, 0) << "pages that met the files of two runs are run again";
    EXPECT_GT(counts.withRtextra, REWRITES / 2) << "too few replies to tell";
    EXPECT_GT(counts.withoutRtextra, REWRITES / 2) << "too few replies to tell";
}

} // namespace
