// Reading one binary package file into an architecture's list (used by the merged directory
// reading of the binary list).
#pragma once

#include <string_view>
#include <unordered_map>

#include "headerlist.h"
#include "newest_builds.h"
#include "rpmfunctions.h"

// Where an architecture's build appends its packages.
struct BinaryListBuild {
    configTag* ct;
    int arch;
    headerList** tail; // the `next` slot after the last package of ct->headerlist[arch]
    // The first package of each name in the source list: findSourcePackage starts there.
    std::unordered_map<std::string_view, headerSourceList*> firstSourceByName;
};

// Reads the package file `path` (listed as `entryname`) of chain level `level`, whose tag is
// `tag`, and links it into the build; a package that cannot be read or has no source package is
// left out with a warning. Unreadable when its header does not read, Failed when memory runs
// out, Taken otherwise.
BuildRead readBinaryPackage(BinaryListBuild& build, rpmts ts, const char* path,
                            const char* entryname, int level, const char* tag);
