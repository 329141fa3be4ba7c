// Of the package files in one directory, the ones the lists read: one build of each package
// name (for binary packages, of each name and architecture), the newest, whatever the files are
// called. Directories of a distribution hold several builds of a name during every upload.
#pragma once

#include <string>
#include <vector>

#include "headerlist.h"
#include "package_listing.h"
#include "rpmfunctions.h"

// What a package file's header says of the build it holds.
struct BuildIdentity {
    std::string file; // the entry name in its directory
    std::string name;
    std::string arch;
    long epoch = 0; // 0 when the header has none
    std::string version;
    std::string release;
    long buildtime = 0;
};

// True when `a` is the build to keep rather than `b` (both of one name): the newer by epoch,
// version and release as rpm compares them; between equals the later build time, then the file
// name that sorts first byte by byte.
bool preferredBuild(const BuildIdentity& a, const BuildIdentity& b);

// For each of `builds`, whether it is kept: the preferred build of each name (with `byArch`, of
// each name and architecture). Names are compared exactly: Zeta and zeta are two packages. Each
// build left out is named in one warning with the one kept: "F: older than K (skipped)", or "F:
// same build as K (skipped)" when epoch, version, release and build time are equal.
std::vector<bool> keepNewestBuilds(const std::vector<BuildIdentity>& builds, bool byArch);

// The entries of `listing` (of the directory `dir`, which ends with "/") that the build of the
// list `arch` of `ct` reads (an architecture slot, or -1 for the source list, whose builds are
// grouped by name alone), in listing order: every file whose header reads, less the builds
// keepNewestBuilds leaves out. A file whose header does not read is left out with the warning
// "F: unable to read header (reason); skipping.". Headers are read with `ts` under rpm_mutex.
// Each file left out counts as handled (packageFileHandled).
std::vector<std::string> newestBuildFiles(const configTag* ct, int arch, rpmts ts, const char* dir,
                                          const PackageListing& listing);
