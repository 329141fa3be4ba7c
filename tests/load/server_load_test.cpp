// Eight concurrent clients against the demo site under a real web server for 20 seconds of mixed
// requests: every reply must be a complete, well-formed envelope, and no process of the program
// may be left behind. OVELYN_DEMO_SITE names the site built by demo/build-site.sh,
// OVELYN_DEMO_SERVER the way demo/serve.sh serves it (lighttpd with the CGI by default,
// lighttpd-fastcgi, nginx).
#include "cgi_runner.h"
#include "demo_server.h"
#include "http_client.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the demo site with client threads that share one Tally, then checks what the run left
// behind. Each client walks the request table from its own offset until the deadline or the
// request cap, times each GET and passes the reply through checkReply; good replies are counted by
// kind, faulty ones recorded with a text. After the joins the test reads the tally without
// locking, looks for remaining children while lighttpd still runs, stops it, and then looks for
// CGI processes by executable.
constexpr int clientCount = 8;
constexpr auto runTime = 20s;
constexpr int maxRequestsPerClient = 20000; // bounds the loop should the server answer at once

struct Request {
    const char* kind;
    const char* query;
    const char* mustContain; // a fragment the page writes for this request
};

const Request requests[] = {
    {"search", "query=lib", "result(s) shown."},
    {"search", "query=bash&search_files=true&search_sources=true&search_x86_64=true",
     "provides file"},
    {"search", "query=lib&limit=10&offset=10", "python3-libs"},
    {"search", "query=gtk+devel&query_compact=true", "ovelyncompact"},
    {"package", "repository=devel&package=libreadline8&arch=i586", "Required in devel by"},
    {"package", "repository=devel&package=bash&arch=x86_64&searchbox=true", "<queryform>"},
    {"package", "repository=orvale3&package=libcurl4&arch=i586", "Files list"},
    {"source", "repository=devel&package=readline", "Built packages"},
    {"source", "repository=orvale2&package=mc", "Changelog"},
    {"special", "query=$latest$devel", "warning-icon.png"},
    {"special", "query=$latest$orvale3", "pkgup.png"},
    {"files", "repository=devel&arch=x86_64&path=/usr/bin",
     "Provider(s): <a href=#reply "
     "onclick='ovelyn_request(\"repository=devel&package=bash&arch=x86_64\")'>bash</a>"},
    {"files", "repository=orvale3&path=/usr/lib", "libz.so.1"},
    {"files", "repository=devel&arch=i586&path=/", "<querystatus>"},
};

// lock guards the other members while the clients run. It is not recursive, so fault must be
// called without holding it.
struct Tally {
    std::mutex lock;
    std::map<std::string, int> answered; // by request kind
    std::vector<std::string> faults;     // the first few, for the report
    int faultCount = 0;
    Clock::duration slowest{};

    void fault(const Request& request, const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        // Counting goes on after the fifth fault and only the texts stop, so the verdict rests on
        // faultCount, not on the size of faults.
        if (++faultCount <= 5) faults.push_back(std::string(request.query) + ": " + what);
    }
};

// What is wrong with `reply` to `request`, or "" when it is a complete, well-formed envelope.
std::string checkReply(const Request& request, const HttpReply& reply) {
    if (!reply.received) return reply.error;
    if (reply.status != 200) return "HTTP status " + std::to_string(reply.status);
    if (headerValue(reply, "Content-Type") != "text/xml;charset=utf-8")
        return "content type " + headerValue(reply, "Content-Type");
    const std::string length = headerValue(reply, "Content-Length");
    // Without this header the length goes unchecked, and the closing tag test below has to catch a
    // body that was cut off.
    if (!length.empty() && std::stoul(length) != reply.body.size())
        return "body of " + std::to_string(reply.body.size()) + " bytes, announced " + length;
    // The message shows the last 80 bytes: a 500-byte body is quoted from 420. A shorter body is
    // quoted whole, which also keeps the unsigned subtraction from wrapping.
    if (!reply.body.starts_with("<ovelyn>") || !reply.body.ends_with("</ovelyn>\n"))
        return "incomplete envelope: ..." +
               reply.body.substr(reply.body.size() > 80 ? reply.body.size() - 80 : 0);
    if (reply.body.find(request.mustContain) == std::string::npos)
        return std::string("no \"") + request.mustContain + "\" in the reply";
    if (const auto wellFormed = isWellFormedXml(reply.body); !wellFormed)
        return wellFormed.message();
    return "";
}

void runClient(int port, int client, Clock::time_point end, Tally& tally) {
    constexpr int requestCount = sizeof requests / sizeof requests[0];
    // The deadline is tested only between requests; one begun in time is finished, so the run can
    // last longer than runTime.
    for (int n = 0; n < maxRequestsPerClient && Clock::now() < end; ++n) {
        // With 14 table entries the eight clients start at 0, 5, 10, 1, 6, 11, 2 and 7, so they
        // begin on different pages. Client 3, for instance, starts at 15 % 14 = 1.
        const Request& request = requests[(client * 5 + n) % requestCount];
        const auto start = Clock::now();
        const HttpReply reply = httpGet(port, std::string("/cgi-bin/ovelyn?") + request.query);
        const auto took = Clock::now() - start;
        if (const std::string fault = checkReply(request, reply); !fault.empty()) {
            tally.fault(request, fault);
            continue;
        }
        // Taken only after the request and its check, so clients do not wait for one another's
        // replies. Faulty replies have left the iteration by now and do not count towards slowest.
        std::lock_guard<std::mutex> guard(tally.lock);
        ++tally.answered[request.kind];
        tally.slowest = std::max(tally.slowest, took);
    }
}

// Waits up to `limit` for `server` to have no child processes; returns those still there.
std::vector<std::string> lingeringChildren(const DemoServer& server, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    std::vector<std::string> children = childProcesses(server.pid());
    // A finished child stays in /proc as a zombie until lighttpd reaps it, so one sighting is not
    // yet a leftover. The first look comes before the deadline test, so even a zero limit gets
    // one.
    while (!children.empty() && Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        children = childProcesses(server.pid());
    }
    return children;
}

// Waits up to `limit` for no process of `executable` to run (a server that has stopped has sent
// its FastCGI processes their signal, which they may not have acted on yet); returns the pids
// still running.
std::vector<pid_t> lingeringProcesses(const fs::path& executable, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    std::vector<pid_t> running = processesRunning(executable);
    while (!running.empty() && Clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        running = processesRunning(executable);
    }
    return running;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST(DemoServerUnderLoad, EveryReplyIsCompleteWellFormedXmlAndNoCgiIsLeftBehind) {
    const char* site = std::getenv("OVELYN_DEMO_SITE");
    ASSERT_NE(site, nullptr) << "set OVELYN_DEMO_SITE to a site built by demo/build-site.sh";
    const fs::path cgi = fs::path(site) / "htdocs/cgi-bin/ovelyn";
    ASSERT_TRUE(fs::exists(cgi)) << cgi;
    const char* kindSetting = std::getenv("OVELYN_DEMO_SERVER");
    const std::string kind = kindSetting && *kindSetting ? kindSetting : "lighttpd";
    xmlInitParser();

    DemoServer server(site, kind);
    Tally tally;
    const auto start = Clock::now();
    const auto end = start + runTime;
    std::vector<std::thread> clients;
    for (int client = 0; client < clientCount; ++client)
        clients.emplace_back(runClient, server.port(), client, end, std::ref(tally));
    for (auto& client : clients)
        client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int answered = 0;
    std::cout << kind << ", replies by kind:";
    for (const auto& [kind, count] : tally.answered) {
        std::cout << " " << kind << "=" << count;
        answered += count;
    }
    std::cout << "\n"
              << answered << " good replies, " << tally.faultCount << " faulty, in " << seconds
              << " s (" << answered / seconds << " per second), slowest "
              << std::chrono::duration_cast<std::chrono::milliseconds>(tally.slowest).count()
              << " ms\n";

    EXPECT_EQ(tally.faultCount, 0) << joined(tally.faults);
    for (const char* kind : {"search", "package", "source", "special", "files"})
        EXPECT_GT(tally.answered[kind], 0) << kind;

    // A CGI process ends with its request; the FastCGI processes last until the server stops.
    if (kind == "lighttpd")
        EXPECT_EQ(joined(lingeringChildren(server, 2s)), "")
            << "children of lighttpd after the run";
    else
        EXPECT_FALSE(processesRunning(cgi).empty()) << "no FastCGI process while serving";
    server.stop();
    EXPECT_TRUE(lingeringProcesses(cgi, 5s).empty())
        << "processes of the program after the server stopped";
}
