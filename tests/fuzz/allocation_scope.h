// Memory of the code under test that the process would keep until it ends, or that a reading
// which ends in an exit leaves: a harness that runs the code once per input frees it at the end
// of each input.
//
// Harnesses using this link with -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free,
// --wrap=strdup,--wrap=exit (see CMakeLists.txt): every block taken through those calls while a
// scope is open, on the scope's thread, and not freed again is freed when the scope closes. A
// call of exit inside a scope throws ExitCalled instead of ending the process.
#pragma once

struct ExitCalled {
    int status;
};

class AllocationScope {
  public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
};
