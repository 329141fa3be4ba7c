// A web server serving a site built by demo/build-site.sh, on 127.0.0.1 and a free port, for the
// lifetime of one object: the destructor stops it by its pid. It is started by demo/serve.sh,
// which names the ways: lighttpd (the program as a CGI), lighttpd-fastcgi and nginx.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

class DemoServer {
  public:
    // Starts the server and waits (at most 10 s) until it accepts connections; throws
    // std::runtime_error when it does not come up.
    explicit DemoServer(const std::filesystem::path& siteDir, const std::string& kind = "lighttpd");
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    int port() const { return port_; }
    // The pid of lighttpd itself for lighttpd and lighttpd-fastcgi; of the script for nginx.
    pid_t pid() const { return pid_; }
    // Stops the server (SIGTERM, then SIGKILL after 5 s) and reaps it; a second call does
    // nothing.
    void stop();

  private:
    int port_ = 0;
    pid_t pid_ = -1;
};

// The processes whose parent is `parent`, as "pid name state" texts.
std::vector<std::string> childProcesses(pid_t parent);

// The pids of running processes whose executable is `executable`.
std::vector<pid_t> processesRunning(const std::filesystem::path& executable);
