// The crash handler: a segmentation fault during a request ends the process with the stack
// trace on standard error and exit status 1. The CGI is held inside its start-up by a
// configuration file that is a FIFO, and the signal is sent to it there.
#include "cgi_runner.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

namespace {

namespace fs = std::filesystem;

// The pid of the test CGI whose working directory is `dir`, or 0.
pid_t cgiRunningIn(const fs::path& dir) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::read_symlink(entry.path() / "cwd", ignored) == dir &&
            fs::read_symlink(entry.path() / "exe", ignored) == fs::path(OVELYN_TEST_CGI))
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

TEST(CrashHandler, ASegmentationFaultEndsWithTheStackTraceAndStatus1) {
    TempDir dir;
    const fs::path fifo = dir.path() / "tarnwick.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reply = std::async(std::launch::async, [&] { return runCgi(dir.path(), ""); });

    // Opening the FIFO for writing returns once the CGI has opened it to read its configuration.
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const pid_t pid = cgiRunningIn(fs::canonical(dir.path()));
    ASSERT_NE(pid, 0);
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    close(writer);

    const CgiResult result = reply.get();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(result.err.rfind("Obtained ", 0), 0u) << result.err;
    const auto firstLine = result.err.substr(0, result.err.find('\n') + 1);
    EXPECT_NE(firstLine.find(" stack frames.\n"), std::string::npos) << firstLine;
    EXPECT_GT(result.err.size(), firstLine.size()) << "the frames follow the count";
}

} // namespace
