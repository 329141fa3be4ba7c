// The choice of one build per package name in a directory, from what the headers say.
#include "newest_builds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include <rpm/rpmtag.h>

#include "log.h"
#include "recorded_packages.h"

namespace {

// Turns the package files of a directory into groups of competing builds, best first.
// newestBuildGroups takes each file's identity from recordedPackages when the file is unchanged,
// else from its header, and drops files that do not read before groupBuilds sorts the rest into
// groups. skipOlderBuilds comes later, once a caller has settled on one build of a group. The
// hooks and recordedPackages are optional, so each is tested before use.
int compareVersions(const std::string& a, const std::string& b) {
    return rpmvercmp(a.c_str(), b.c_str());
}

// Epoch, version and release compared as rpm compares builds: negative, 0 or positive.
int compareEvr(const BuildIdentity& a, const BuildIdentity& b) {
    // The epoch outranks the rest: epoch 1 with version 1.0 is newer than epoch 0 with version
    // 9.0.
    if (a.epoch != b.epoch) return a.epoch < b.epoch ? -1 : 1;
    if (const int version = compareVersions(a.version, b.version)) return version;
    return compareVersions(a.release, b.release);
}

// What builds are grouped by: the exact name, and with `byArch` the architecture too.
std::string groupKey(const BuildIdentity& build, bool byArch) {
    std::string key = build.name;
    // The zero byte keeps name and architecture apart, so that "ab" with "c" and "a" with "bc"
    // give different keys.
    if (byArch) key.append(1, '\0').append(build.arch);
    return key;
}

// The string value of `tag`, empty when the header has none.
std::string headerText(Header h, int tag) {
    char* value = headerGetStringEntry(h, tag);
    std::string text = value ? value : "";
    std::free(value);
    return text;
}

BuildIdentity identityOf(Header h, const char* file) {
    BuildIdentity build;
    build.file = file;
    build.name = headerText(h, RPMTAG_NAME);
    build.arch = headerText(h, RPMTAG_ARCH);
    const long long epoch = headerGetUIntEntry(h, RPMTAG_EPOCH);
    // A missing epoch arrives as -1 and becomes 0, so a build without one ties with a build of
    // epoch 0.
    build.epoch = epoch == -1 ? 0 : static_cast<long>(epoch);
    build.version = headerText(h, RPMTAG_VERSION);
    build.release = headerText(h, RPMTAG_RELEASE);
    const long long buildtime = headerGetUIntEntry(h, RPMTAG_BUILDTIME);
    build.buildtime = buildtime == -1 ? 0 : static_cast<long>(buildtime);
    return build;
}

} // namespace

// Used as the sort order of a group, so it must stay strict: a build is not preferred to itself.
bool preferredBuild(const BuildIdentity& a, const BuildIdentity& b) {
    if (const int evr = compareEvr(a, b)) return evr > 0;
    if (a.buildtime != b.buildtime) return a.buildtime > b.buildtime;
    return a.file < b.file;
}

std::vector<BuildGroup> groupBuilds(std::vector<BuildIdentity> builds, bool byArch) {
    std::vector<BuildGroup> groups;
    std::unordered_map<std::string, std::size_t> groupOf; // group key → index into groups
    for (BuildIdentity& build : builds) {
        // An existing key keeps its index; a new one gets the index of the group appended next.
        // Names a, b, a go to groups 0, 1 and 0.
        const auto [held, added] = groupOf.emplace(groupKey(build, byArch), groups.size());
        if (added) groups.emplace_back();
        groups[held->second].push_back(std::move(build));
    }
    for (BuildGroup& group : groups)
        std::stable_sort(group.begin(), group.end(), preferredBuild);
    return groups;
}

void skipOlderBuilds(const BuildGroup& group, std::size_t kept) {
    const BuildIdentity& keeper = group[kept];
    // Builds before `kept` were tried first and did not read, so they are not reported as older.
    for (std::size_t i = kept + 1; i < group.size(); i++) {
        const BuildIdentity& older = group[i];
        // File names are left out of this test: they break ties in preferredBuild but do not make
        // a build older.
        if (compareEvr(older, keeper) == 0 && older.buildtime == keeper.buildtime)
            logskip(LogSkip::SameBuild, "%s: same build as %s (skipped)", older.file.c_str(),
                    keeper.file.c_str());
        else
            logskip(LogSkip::OlderBuild, "%s: older than %s (skipped)", older.file.c_str(),
                    keeper.file.c_str());
    }
}

ListedPackageFile listedFile(const std::string& path, const char* file) {
    ListedPackageFile listed;
    listed.file = file;
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        listed.size = status.st_size;
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
        listed.mtimeNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    }
    return listed;
}

void (*packageFilesListed)(const configTag* ct, int arch, const char* dir,
                           const std::vector<ListedPackageFile>& files) = nullptr;

std::vector<BuildGroup> newestBuildGroups(const configTag* ct, int arch, const char* dir,
                                          const PackageListing& listing) {
    const TransactionSetHandle ts = packageReader(true);
    std::vector<BuildIdentity> builds;
    builds.reserve(listing.size());
    std::vector<ListedPackageFile> listed;
    const bool statusNeeded = packageFilesListed || recordedPackages;
    if (statusNeeded) listed.reserve(listing.size());
    for (int i = 0; i < listing.size(); i++) {
        const std::string path = std::string(dir) + listing.at(i);
        // The status is taken before the header is read, so a file modified during the read keeps
        // its earlier time here and shows as changed when compared later.
        if (statusNeeded) listed.push_back(listedFile(path, listing.at(i)));
        // listed.back() is evaluated only with recordedPackages set, and then statusNeeded has
        // made sure the entry exists.
        if (const ListedPackageFile* before =
                recordedPackages ? recordedPackages->unchanged(dir, listed.back()) : nullptr) {
            listed.back().build = before->build;
            // A record without a build means the header did not read before; the unchanged file is
            // reported again without being opened.
            if (before->build) {
                builds.push_back(*before->build);
            } else {
                logskip(LogSkip::Unreadable, "%s: unable to read header (%s); skipping.",
                        listing.at(i), "unchanged since it did not read");
                if (packageFileHandled) packageFileHandled(ct, arch);
            }
            continue;
        }
        logmsg(LOGMSG_DEBUG, "reading the build of %s", path.c_str());
        rpmts reader = ts.get();
        Header h = nullptr;
        std::string reason;
        if (getHeaderWithReason(&reader, path.c_str(), &h, &reason) != HEADER_READ) {
            logskip(LogSkip::Unreadable, "%s: unable to read header (%s); skipping.", listing.at(i),
                    reason.c_str());
            // This file joins no group, so it is counted here; readNewestBuild counts those that
            // do.
            if (packageFileHandled) packageFileHandled(ct, arch);
            continue;
        }
        const HeaderHandle header(h);
        builds.push_back(identityOf(h, listing.at(i)));
        if (statusNeeded) listed.back().build = builds.back();
    }
    // Unreadable files are handed over too, with an empty `build`.
    if (packageFilesListed) packageFilesListed(ct, arch, dir, listed);
    return groupBuilds(std::move(builds), arch >= 0);
}
