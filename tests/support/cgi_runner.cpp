#include "cgi_runner.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

void drain(int fd, std::string& into, bool& open) {
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

} // namespace

CgiResult runCgi(const std::filesystem::path& workdir, std::optional<std::string> queryString,
                 const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = {"TZ=UTC", "PATH=/usr/bin:/bin",
                                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0",
                                    "UBSAN_OPTIONS=print_stacktrace=1"};
    if (queryString) env.push_back("QUERY_STRING=" + *queryString);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    const std::string dir = workdir.string();
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    char program[] = OVELYN_TEST_CGI;
    char* argv[] = {program, nullptr};
    pid_t pid;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) throw std::runtime_error(std::string("cannot start the CGI: ") + strerror(rc));

    CgiResult result;
    bool outOpen = true, errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                         {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
        if (fds[0].revents) drain(outPipe[0], result.out, outOpen);
        if (fds[1].revents) drain(errPipe[0], result.err, errOpen);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the CGI did not end within 60 seconds";
            break;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);

    if (const auto split = result.out.find("\n\n"); split != std::string::npos) {
        result.header = result.out.substr(0, split);
        result.body = result.out.substr(split + 2);
    }
    if (result.err.find("Sanitizer") != std::string::npos ||
        result.err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from the CGI (QUERY_STRING="
                      << queryString.value_or("<unset>").substr(0, 200) << "):\n"
                      << result.err;
    return result;
}

::testing::AssertionResult isWellFormedXml(const std::string& document) {
    xmlResetLastError();
    // XML_PARSE_HUGE: the parser's own limits on the length of a text are no part of
    // well-formedness (a database text of 1 MB gives a reply with more than 10 MB of CDATA).
    xmlDocPtr doc =
        xmlReadMemory(document.data(), static_cast<int>(document.size()), "reply.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (doc) {
        xmlFreeDoc(doc);
        return ::testing::AssertionSuccess();
    }
    const xmlError* error = xmlGetLastError();
    return ::testing::AssertionFailure()
           << "not well-formed XML: " << (error && error->message ? error->message : "unknown")
           << " (line " << (error ? error->line : 0) << ")\n"
           << document.substr(0, 2000);
}
