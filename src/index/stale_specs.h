// Removing the spec files of packages that left a repository. Repositories may share one
// directory, and so one "specs/" directory: a spec file stays while any of them names it.
#pragma once

#include <set>
#include <string>

struct configTag;

// The names `ct`'s spec files go under (specFileNames of every source package of the model,
// whether its spec file was read or not).
std::set<std::string> specNamesOf(const configTag* ct);

// Removes each "<name>.spec" of "<repository_dir>/specs/" whose name is not in `kept` and is
// the name of no source or binary package in the databases of another configured repository
// with the same repository directory. Removes nothing when one of those databases is there but
// does not read (said as a warning). Call with the lock held, once the new files are in place.
void removeStaleSpecFiles(const configTag* ct, const std::set<std::string>& kept);
