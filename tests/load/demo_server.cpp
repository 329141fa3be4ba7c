// Starting and stopping the demo site's web server for the load test, and looking for the processes
// it leaves.
#include "demo_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nothing listens on now: the kernel's choice for a socket bound to port 0.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // bind makes the kernel pick the number, so getsockname has to follow it: it overwrites the 0
    // in address with the port given.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return connected;
}

// WNOHANG makes waitpid return 0 at once while the child still runs; when the child has ended, the
// same call returns its pid and reaps it.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

DemoServer::DemoServer(const fs::path& siteDir, const std::string& kind) : port_(freePort()) {
    const std::string portText = std::to_string(port_);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Has to be set here in the child: fork clears the setting, while an ordinary exec keeps
        // it for the program started below.
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that dies takes the server with it
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO); // the script's greeting
        execl(OVELYN_DEMO_SERVE, OVELYN_DEMO_SERVE, "--server", kind.c_str(), "--port",
              portText.c_str(), siteDir.c_str(), static_cast<char*>(nullptr));
        // Reached just when execl fails; _exit skips the exit handlers and the stdio buffers the
        // child copied from the test process.
        _exit(127);
    }
    for (auto waited = 0ms; !accepts(port_); waited += 50ms) {
        if (waited > 10s || exited(pid_)) {
            stop();
            throw std::runtime_error(kind + " did not come up on port " + portText + " (see " +
                                     (siteDir / "log").string() + ")");
        }
        std::this_thread::sleep_for(50ms);
    }
}

DemoServer::~DemoServer() {
    stop();
}

void DemoServer::stop() {
    // A pid of -1 means nothing is left to stop, which lets the destructor follow an explicit
    // stop(). The test also keeps -1 away from kill, where it would address every process the
    // caller may signal.
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    for (auto waited = 0ms; !exited(pid_); waited += 20ms) {
        // Steps of 20 ms reach 5000 ms exactly, after 250 sleeps, so SIGKILL goes out once; a step
        // that does not divide 5 s would never match.
        if (waited == 5s) kill(pid_, SIGKILL);
        std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
}

std::vector<std::string> childProcesses(pid_t parent) {
    std::vector<std::string> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // Passes over entries of /proc that are not processes, and processes that ended after the
        // directory was listed.
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        char state = '?';
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
        // With the line "412 (a (b) c) S 77 1" and parent 77 this adds "412 (a (b) c) S".
        if (ppid == parent)
            children.push_back(line.substr(0, open) + line.substr(open, close - open + 1) + " " +
                               state);
    }
    return children;
}

std::vector<pid_t> processesRunning(const fs::path& executable) {
    std::vector<pid_t> pids;
    // The exe links hold resolved paths, so a symlink in the argument has to be resolved before
    // comparing; canonical throws when the file does not exist.
    const fs::path wanted = fs::canonical(executable);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        // The error_code form keeps an entry without a readable exe link from throwing.
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe == wanted) pids.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return pids;
}
