// Of the package files in one directory, the ones the lists read: one build of each package
// name (for binary packages, of each name and architecture), the newest that reads, whatever the
// files are called. Directories of a distribution hold several builds of a name during every
// upload.
#pragma once

#include <cstddef>
#include <optional>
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

// One entry of a directory that newestBuildGroups lists, as the file system showed it before
// its header was read.
struct ListedPackageFile {
    std::string file;                   // the entry name in its directory
    long long size = 0;                 // bytes
    long long mtimeNs = 0;              // modification time, nanoseconds since 1970-01-01 00:00 UTC
    std::optional<BuildIdentity> build; // none when its header does not read
};

// The entry `file` at `path` as its status shows it, without its build; size and time 0 when it
// has no status.
ListedPackageFile listedFile(const std::string& path, const char* file);

// Where set, newestBuildGroups hands it every entry of each directory it lists (in listing
// order), for the list `arch` of `ct` (-1: the source list). Called from the thread that builds
// that list.
extern void (*packageFilesListed)(const configTag* ct, int arch, const char* dir,
                                  const std::vector<ListedPackageFile>& files);

// True when `a` is the build to keep rather than `b` (both of one name): the newer by epoch,
// version and release as rpm compares them; between equals the later build time, then the file
// name that sorts first byte by byte.
bool preferredBuild(const BuildIdentity& a, const BuildIdentity& b);

// The builds of one package in a directory, the one to read first ahead of the others, each
// preferred to those after it.
using BuildGroup = std::vector<BuildIdentity>;

// `builds` (in listing order) grouped by exact name (with `byArch`, by name and architecture:
// Zeta and zeta are two packages), each group ordered by preferredBuild, the groups in the
// listing order of their first builds.
std::vector<BuildGroup> groupBuilds(std::vector<BuildIdentity> builds, bool byArch);

// The groups of the builds of `listing` (of the directory `dir`, which ends with "/") that the
// build of the list `arch` of `ct` reads: an architecture slot, or -1 for the source list, whose
// builds are grouped by name alone. Only what names a build is read here, without checking
// digests or signatures: the lists' own reading checks them. A file whose
// header does not read is left out with the warning "F: unable to read header (reason);
// skipping." and counts as handled (packageFileHandled).
std::vector<BuildGroup> newestBuildGroups(const configTag* ct, int arch, const char* dir,
                                          const PackageListing& listing);

// What reading one build came to.
enum class BuildRead {
    Taken,      // read, or left out for a reason of its own (the older builds stay left out)
    Unreadable, // its header does not read (it said so): the next build of the group is tried
    Failed,     // memory ran out: the list's build stops
};

// Reads the builds of `group` in order with `read` (BuildIdentity → BuildRead) until one is
// taken, then names each later build as left out for it: "F: older than K (skipped)", or "F:
// same build as K (skipped)" when epoch, version, release and build time are equal. Each build
// of the group counts as handled for the list `arch` of `ct`. Failed when a read failed.
template <class Read>
BuildRead readNewestBuild(const configTag* ct, int arch, const BuildGroup& group, Read read);

// Names the builds of `group` after `kept` as left out for it (see readNewestBuild).
void skipOlderBuilds(const BuildGroup& group, std::size_t kept);

template <class Read>
BuildRead readNewestBuild(const configTag* ct, int arch, const BuildGroup& group, Read read) {
    BuildRead result = BuildRead::Unreadable;
    for (std::size_t i = 0; i < group.size() && result == BuildRead::Unreadable; i++) {
        result = read(group[i]);
        if (result == BuildRead::Taken) skipOlderBuilds(group, i);
    }
    for (std::size_t i = 0; packageFileHandled && i < group.size(); i++)
        packageFileHandled(ct, arch);
    return result;
}
