// Runs a piece of a test in a forked child process, for code that works on process-wide state
// (the request variables, the registries) or that ends the process: every case starts from the
// state the test process has, and nothing the child does reaches the next case.
#pragma once

#include <functional>
#include <string>

struct ChildOutcome {
    int status = -1; // exit status, or 128 + signal number
    std::string out; // everything the child wrote to standard output
    std::string err; // everything the child wrote to standard error
};

// Runs `body` in a child whose standard output and error are captured; the child ends with
// status 0 when `body` returns, or with whatever status `body` exits with.
ChildOutcome runInChild(const std::function<void()>& body);

// Runs `body`, which holds test assertions, in a child; an assertion that fails there fails the
// calling test, and the child's report is shown with it.
void expectInChild(const std::function<void()>& body);
