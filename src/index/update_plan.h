// What an update of a repository would do, said without doing it (--update --dry-run).
#pragma once

#include <cstdio>

struct configTag;

// Writes to `out`, for the source list and each architecture of `ct`, the package files an
// update would read (new or changed), how many it would reuse and which it would drop (recorded
// but gone); or first why it would be a full run; then whether every build would be kept (only
// the records of package files changing) or why not. Writes no file.
void printUpdatePlan(const configTag* ct, std::FILE* out);
