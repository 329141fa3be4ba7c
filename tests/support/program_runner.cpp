/*
 * Spawns a child with its output on two pipes and collects both streams and the exit status. The
 * constructor starts the child, wait() reads the pipes side by side until both are closed and then
 * collects the child, and the destructor cleans up if wait() was not reached. Reading both
 * together matters, since a child blocked on one full pipe would not get to close the other. A pid
 * of -1 means there is no child left to collect.
 */
#include "program_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

// Reads once. End of file or a real error closes the stream for the caller's loop; an interrupted
// read leaves it open for another try.
void drain(int fd, std::string& into, bool& open) {
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
        open = false;
}

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv,
                               const std::filesystem::path& workdir,
                               const std::vector<std::string>& env) {
    // posix_spawnp takes arrays of mutable, null-terminated strings. The pointers refer into these
    // copies, which must stay unchanged until the call.
    std::vector<std::string> envCopy = env, argvCopy = argv;
    std::vector<char*> envp, args;
    for (auto& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argvCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the started program, which gets just the
    // duplicates on 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    const std::string dir = workdir.string();
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends, or reading would not reach end of file after the
    // child has gone.
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
    if (rc != 0) {
        // A throwing constructor runs no destructor, so the read ends are closed here.
        close(out_);
        close(err_);
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(rc));
    }
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

ProgramResult RunningProgram::wait(int timeoutSeconds) {
    ProgramResult result;
    bool outOpen = true, errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (outOpen || errOpen) {
        // poll skips an entry with descriptor -1, so a finished stream no longer wakes the loop.
        pollfd fds[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
        // The timeout of one second lets the deadline be checked even while the child is silent.
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
        if (fds[0].revents) drain(out_, result.out, outOpen);
        if (fds[1].revents) drain(err_, result.err, errOpen);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            ADD_FAILURE() << "the child did not end within " << timeoutSeconds << " seconds";
            break;
        }
    }
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    // Keeps the destructor from killing a process that has since been given the same pid.
    pid_ = -1;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workdir,
                         const std::vector<std::string>& env) {
    return RunningProgram(argv, workdir, env).wait();
}
