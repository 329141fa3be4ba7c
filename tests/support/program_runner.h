// Runs a program of the tree as a child process with a given environment and working directory,
// capturing what it writes: the CGI the way a web server starts it, ovelyn-index, rpm.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ProgramResult {
    std::string out; // everything written to standard output
    std::string err; // everything written to standard error
    int status = -1; // exit status, or 128 + signal number
};

// A started child process; standard input is /dev/null.
class RunningProgram {
  public:
    // Starts `argv` (argv[0] is a path, or a name looked up in PATH) in `workdir` with exactly
    // the environment `env` ("NAME=value"). Throws std::runtime_error when it cannot start.
    RunningProgram(const std::vector<std::string>& argv, const std::filesystem::path& workdir,
                   const std::vector<std::string>& env);
    // Kills a child that is still running and collects it.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // Reads what the child writes until it ends, and collects it; a child still running after
    // `timeoutSeconds` is killed (the test then fails).
    ProgramResult wait(int timeoutSeconds = 60);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// RunningProgram(...).wait().
ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workdir,
                         const std::vector<std::string>& env);
