// What the harnesses of the repository model library do with a header they got: every tag
// getter on every tag present, the dependency and file tag groups, and the package records,
// each result read the way the library's callers read it and checked against the header.
#pragma once

#include <rpm/header.h>

// Runs the model library on `h` and frees what it handed out. A failed check aborts (the
// fuzzer reports it as a crash). The packager registry and the changelog chain are emptied
// again before it returns.
void exerciseModel(Header h);
