// Forked children for tests of process-wide state.
#include "child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The child writes through a duplicated descriptor that shares the file offset, so reading has to
// start with a rewind.
std::string contents(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

} // namespace

ChildOutcome runInChild(const std::function<void()>& body) {
    File out(std::tmpfile()), err(std::tmpfile());
    if (!out || !err) throw std::runtime_error("cannot create the files of a child's output");
    // Text still buffered here would be copied into the child by fork and show up in its captured
    // output as well.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fileno(out.get()), 1);
        dup2(fileno(err.get()), 2);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips exit handlers, static destructors and the flushing of stdio, hence the two
        // flushes before it.
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildOutcome outcome;
    // A child killed by signal 9 is reported as 137.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    outcome.out = contents(out.get());
    outcome.err = contents(err.get());
    return outcome;
}

void expectInChild(const std::function<void()>& body) {
    const ChildOutcome outcome = runInChild([&] {
        // Failures recorded in the child exist in its memory alone, so the exit status has to
        // carry the verdict to the parent.
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    });
    EXPECT_EQ(outcome.status, 0) << "in the child:\n" << outcome.out << outcome.err;
}
