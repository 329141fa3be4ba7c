// The choice of one build per package name in a directory, from what the headers say.
#include "newest_builds.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <rpm/rpmtag.h>

#include "log.h"

namespace {

int compareVersions(const std::string& a, const std::string& b) {
    return rpmvercmp(a.c_str(), b.c_str());
}

// Epoch, version and release compared as rpm compares builds: negative, 0 or positive.
int compareEvr(const BuildIdentity& a, const BuildIdentity& b) {
    if (a.epoch != b.epoch) return a.epoch < b.epoch ? -1 : 1;
    if (const int version = compareVersions(a.version, b.version)) return version;
    return compareVersions(a.release, b.release);
}

// What builds are grouped by: the exact name, and with `byArch` the architecture too.
std::string groupKey(const BuildIdentity& build, bool byArch) {
    std::string key = build.name;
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
    build.epoch = epoch == -1 ? 0 : static_cast<long>(epoch);
    build.version = headerText(h, RPMTAG_VERSION);
    build.release = headerText(h, RPMTAG_RELEASE);
    const long long buildtime = headerGetUIntEntry(h, RPMTAG_BUILDTIME);
    build.buildtime = buildtime == -1 ? 0 : static_cast<long>(buildtime);
    return build;
}

} // namespace

bool preferredBuild(const BuildIdentity& a, const BuildIdentity& b) {
    if (const int evr = compareEvr(a, b)) return evr > 0;
    if (a.buildtime != b.buildtime) return a.buildtime > b.buildtime;
    return a.file < b.file;
}

std::vector<bool> keepNewestBuilds(const std::vector<BuildIdentity>& builds, bool byArch) {
    std::unordered_map<std::string, std::size_t> preferred; // group key → index into builds
    for (std::size_t i = 0; i < builds.size(); i++) {
        const auto [held, added] = preferred.emplace(groupKey(builds[i], byArch), i);
        if (!added && preferredBuild(builds[i], builds[held->second])) held->second = i;
    }
    std::vector<bool> kept(builds.size());
    for (std::size_t i = 0; i < builds.size(); i++) {
        const BuildIdentity& keeper = builds[preferred.at(groupKey(builds[i], byArch))];
        if (&keeper == &builds[i]) {
            kept[i] = true;
            continue;
        }
        const BuildIdentity& skipped = builds[i];
        const bool same = compareEvr(skipped, keeper) == 0 && skipped.buildtime == keeper.buildtime;
        logmsg(LOGMSG_WARNING, "%s: %s %s (skipped)", skipped.file.c_str(),
               same ? "same build as" : "older than", keeper.file.c_str());
    }
    return kept;
}

std::vector<std::string> newestBuildFiles(const configTag* ct, int arch, rpmts ts, const char* dir,
                                          const PackageListing& listing) {
    std::vector<BuildIdentity> builds;
    builds.reserve(listing.size());
    for (int i = 0; i < listing.size(); i++) {
        const std::string path = std::string(dir) + listing.at(i);
        logmsg(LOGMSG_DEBUG, "reading the build of %s", path.c_str());
        const RpmMutexLock lock;
        Header h = nullptr;
        std::string reason;
        if (getHeaderWithReason(&ts, path.c_str(), &h, &reason) != HEADER_READ) {
            logmsg(LOGMSG_WARNING, "%s: unable to read header (%s); skipping.", listing.at(i),
                   reason.c_str());
            continue;
        }
        const HeaderHandle header(h);
        builds.push_back(identityOf(h, listing.at(i)));
    }
    const std::vector<bool> kept = keepNewestBuilds(builds, arch >= 0);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < builds.size(); i++)
        if (kept[i]) files.push_back(std::move(builds[i].file));
    for (std::size_t left = files.size(); left < static_cast<std::size_t>(listing.size()); left++)
        if (packageFileHandled) packageFileHandled(ct, arch);
    return files;
}
