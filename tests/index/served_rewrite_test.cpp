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

struct Request {
    const char* query;
    const char* mustContain; // a fragment the page writes whatever the rewrite has reached
};

const Request REQUESTS[] = {
    {"repository=devel&package=rtcore&arch=i586", "</td></tr></table>]]></queryreply>"},
    {"repository=devel&package=rtcore", "<pre>- New upstream release"},
    {"query=zephyrine", "<b>rtcore</b>"},
    {"query=$latest$devel", "package=rtbare&searchbox=true"},
    {"repository=devel&arch=x86_64&path=/usr/bin", "Provider(s): rtcore"},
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

// Whether `reply` is a complete page that read no file of another run of the writer than the
// files opened before it, and said so instead of showing what it had read.
bool isWithheld(const HttpReply& reply) {
    return reply.received && reply.status == 200 && reply.body.ends_with("</ovelyn>\n") &&
           isWellFormedXml(reply.body) &&
           reply.body.find("The package databases cannot be read just now.") != std::string::npos;
}

std::string checkReply(const Request& request, const HttpReply& reply) {
    if (!reply.received) return reply.error;
    if (reply.status != 200) return "HTTP status " + std::to_string(reply.status);
    if (!reply.body.starts_with("<ovelyn>") || !reply.body.ends_with("</ovelyn>\n"))
        return "incomplete envelope";
    if (reply.body.find(request.mustContain) == std::string::npos)
        return std::string("no \"") + request.mustContain + "\" in the reply";
    if (const auto wellFormed = isWellFormedXml(reply.body); !wellFormed)
        return wellFormed.message();
    return "";
}

TEST(IndexServedRewrite, EveryReplyIsCompleteWhileTheRepositoryIsRewritten) {
    xmlInitParser();
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    const fs::path serverDir = site.dir() / "server";
    writeServerSite(site, serverDir);
    DemoServer server(serverDir);

    std::atomic<bool> writing{true};
    std::mutex lock;
    std::vector<std::string> faults;
    int answered = 0;
    int withheld = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; client++)
        clients.emplace_back([&, client] {
            for (int n = client; writing; n++) {
                const Request& request = REQUESTS[n % std::size(REQUESTS)];
                const HttpReply reply =
                    httpGet(server.port(), std::string("/cgi-bin/ovelyn?") + request.query);
                const std::string fault = checkReply(request, reply);
                std::lock_guard<std::mutex> hold(lock);
                if (isWithheld(reply))
                    withheld++;
                else if (fault.empty())
                    answered++;
                else if (faults.size() < 5)
                    faults.push_back(std::string(request.query) + ": " + fault);
            }
        });
    for (int rewrite = 0; rewrite < REWRITES; rewrite++) {
        toggleRtextra(site, rewrite % 2 == 1);
        const ProgramResult result = site.index();
        EXPECT_EQ(result.status, 0) << result.err;
    }
    writing = false;
    for (std::thread& client : clients)
        client.join();
    server.stop();

    std::cout << answered << " good replies and " << withheld
              << " withheld (files of two runs) during " << REWRITES << " rewrites\n";
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_GT(answered, REWRITES) << "too few replies to tell";
}

} // namespace
