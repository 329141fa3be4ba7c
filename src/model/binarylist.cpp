// The binary package list of one architecture: the main directory and up to ten alternate
// directories of the repository chain read in one merged pass in package name order.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "binarypackage.h"
#include "log.h"
#include "newest_builds.h"

namespace {

constexpr int MAX_ALTERNATES = 10;
constexpr std::size_t CANDIDATE_MAX = 1024;
constexpr std::size_t DIRECTORY_MAX = 1023;
constexpr std::size_t PATH_MAX_LENGTH = 1024;

// One listed directory, the builds of it that are read, and the position of the merge in them.
struct ScanDirectory {
    const char* dir;
    const char* tag;
    std::vector<BuildGroup> packages;
    std::size_t position = 0;

    // The file of the build read first of the current package; null after the last.
    const char* current() const {
        return position < packages.size() ? packages[position].front().file.c_str() : nullptr;
    }
};

// Lists `dir` and groups its builds, logging the scan; false (with the error) when it cannot
// be listed.
bool listDirectory(std::vector<ScanDirectory>& scans, const BinaryListBuild& build, const char* dir,
                   const char* tag) {
    const PackageListing listing(dir, rpmselector);
    if (listing.failed()) {
        const int error = errno;
        if (!scans.empty()) logmsg(LOGMSG_DEBUG, "%s scan directory is '%s'", tag, dir);
        logmsg(LOGMSG_ERROR, "%s: cannot scan directory '%s' (%s)", tag, dir, std::strerror(error));
        return false;
    }
    logmsg(LOGMSG_DEBUG, "%s scan directory is '%s'", tag, dir);
    scans.push_back({dir, tag, newestBuildGroups(build.ct, build.arch, dir, listing)});
    return true;
}

std::string joined(const char* dir, const char* name, std::size_t limit) {
    std::string path = std::string(dir) + name;
    if (path.size() > limit) path.resize(limit);
    return path;
}

// The file name the next pass reads: the main listing's current entry, else (or when it sorts
// before or equals it by package name) the current entry of the last such alternate listing.
// Empty when every listing is done.
std::string chooseCandidate(const std::vector<ScanDirectory>& scans) {
    std::string candidate;
    for (const ScanDirectory& scan : scans) {
        const char* current = scan.current();
        if (current && (candidate.empty() || rpmnamecmp(current, candidate.c_str(), 0) <= 0))
            candidate = std::string(current).substr(0, CANDIDATE_MAX);
    }
    return candidate;
}

std::string archDirectory(const configTag* repository, const char* arch) {
    char dir[DIRECTORY_MAX + 1];
    std::snprintf(dir, sizeof dir, "%sRPMS.%s/", repository->repository_dir, arch);
    return dir;
}

} // namespace

int addToHeaderList(configTag* ct, const char* scanpath, const char* scantag,
                    const char** altscanpath, const char** altscantag, int arch) {
    const TransactionSetHandle ts = packageReader();
    BinaryListBuild build{ct, arch, &ct->headerlist[arch], {}};
    std::vector<ScanDirectory> scans;
    scans.reserve(MAX_ALTERNATES + 1);
    if (!listDirectory(scans, build, scanpath, scantag)) return 1;
    for (int a = 0; a < MAX_ALTERNATES && altscanpath && altscanpath[a]; a++)
        if (!listDirectory(scans, build, altscanpath[a], altscantag[a])) return 1;

    for (headerSourceList* source = ct->headersourcelist; source; source = source->next)
        build.firstSourceByName.emplace(source->name, source);
    while (*build.tail)
        build.tail = &(*build.tail)->next;
    const ScanDirectory& main = scans[0];
    bool failed = false;
    while (!failed) {
        const std::string candidate = chooseCandidate(scans);
        if (candidate.empty()) break;
        std::size_t taken = 0;
        if (!samePackageName(main.current(), candidate.c_str())) {
            for (taken = 1; taken < scans.size(); taken++)
                if (scans[taken].current() && candidate == scans[taken].current()) break;
        }
        ScanDirectory& scan = scans[taken];
        const BuildGroup& package = scan.packages[scan.position++];
        failed =
            readNewestBuild(ct, arch, package, [&](const BuildIdentity& file) {
                return readBinaryPackage(
                    build, ts.get(), joined(scan.dir, file.file.c_str(), PATH_MAX_LENGTH).c_str(),
                    file.file.c_str(), static_cast<int>(taken), scan.tag);
            }) == BuildRead::Failed;
    }
    if (failed) return 1;
    createProvidedListIndex(ct->providedlist_idx[arch], arch);
    return 0;
}

int generateHeaderList(configTag* ct, int arch, int incremental) {
    cleanProvidedListIndex(ct, arch);
    const char* archname = ct->arch[arch];
    const configTag* main = incremental ? ct->repository[0] : ct;
    if (!main) {
        logmsg(LOGMSG_ERROR, "repository[0] is not defined; aborting.");
        return 1;
    }
    const std::string mainDir = archDirectory(main, archname);
    std::vector<std::string> altDirs;
    std::vector<const char*> altPaths, altTags;
    for (int level = 1; incremental && level <= ct->repository_level; level++) {
        const configTag* entry = level < CHAIN_SIZE ? ct->repository[level] : nullptr;
        if (!entry) {
            logmsg(LOGMSG_ERROR, "repository[i] not defined; aborting.");
            return 1;
        }
        altDirs.push_back(archDirectory(entry, archname));
        altTags.push_back(entry->tag);
    }
    for (const std::string& dir : altDirs)
        altPaths.push_back(dir.c_str());
    altPaths.push_back(nullptr);
    altTags.push_back(nullptr);
    if (addToHeaderList(ct, mainDir.c_str(), main->tag, altPaths.data(), altTags.data(), arch) !=
        0) {
        logmsg(LOGMSG_ERROR, "Error scanning RPMs repository");
        return 1;
    }
    return 0;
}
