// The binary package list of one architecture: the main directory and up to ten alternate
// directories of the repository chain read in one merged pass in package name order.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binary_listing.h"
#include "binarypackage.h"
#include "log.h"
#include "newest_builds.h"

namespace {

// Counts the alternates alone: with the main directory, a listing holds at most eleven scans.
constexpr int MAX_ALTERNATES = 10;
constexpr std::size_t CANDIDATE_MAX = 1024;
constexpr std::size_t DIRECTORY_MAX = 1023;
constexpr std::size_t PATH_MAX_LENGTH = 1024;

// Lists `dir` and groups its builds, logging the scan; false (with the error) when it cannot
// be listed.
bool listDirectory(BinaryListing& listing, const configTag* ct, int arch, const std::string& dir,
                   const char* tag) {
    const PackageListing entries(dir.c_str(), rpmselector);
    std::vector<ScanDirectory>& scans = listing.scans;
    if (entries.failed()) {
        // Saved before the debug message below, which could change errno before the error line
        // reports it.
        const int error = errno;
        if (!scans.empty()) logmsg(LOGMSG_DEBUG, "%s scan directory is '%s'", tag, dir.c_str());
        logmsg(LOGMSG_ERROR, "%s: cannot scan directory '%s' (%s)", tag, dir.c_str(),
               std::strerror(error));
        return false;
    }
    logmsg(LOGMSG_DEBUG, "%s scan directory is '%s'", tag, dir.c_str());
    scans.push_back({dir, tag, newestBuildGroups(ct, arch, dir.c_str(), entries)});
    return true;
}

std::string joined(const std::string& dir, const std::string& name, std::size_t limit) {
    std::string path = dir + name;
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

// The format puts no slash before RPMS, so repository_dir has to end with one: "/srv/repo/" and
// i586 give "/srv/repo/RPMS.i586/".
std::string archDirectory(const configTag* repository, const char* arch) {
    char dir[DIRECTORY_MAX + 1];
    std::snprintf(dir, sizeof dir, "%sRPMS.%s/", repository->repository_dir, arch);
    return dir;
}

} // namespace

// Null once position has passed the last group; chooseCandidate skips such a listing.
const char* ScanDirectory::current() const {
    return position < packages.size() ? packages[position].front().file.c_str() : nullptr;
}

std::optional<BinaryListing> listBinaryPackages(configTag* ct, int arch, int incremental) {
    cleanProvidedListIndex(ct, arch);
    const char* archname = ct->arch[arch];
    // Without `incremental` the repository is its own main and the loop below adds nothing, so one
    // directory is listed.
    const configTag* main = incremental ? ct->repository[0] : ct;
    if (!main) {
        logmsg(LOGMSG_ERROR, "repository[0] is not defined; aborting.");
        return std::nullopt;
    }
    std::vector<std::pair<std::string, const char*>> dirs{
        {archDirectory(main, archname), main->tag}};
    for (int level = 1; incremental && level <= ct->repository_level; level++) {
        // A level beyond the array counts as undefined and ends the listing, instead of reading
        // past the end.
        const configTag* entry = level < CHAIN_SIZE ? ct->repository[level] : nullptr;
        if (!entry) {
            logmsg(LOGMSG_ERROR, "repository[i] not defined; aborting.");
            return std::nullopt;
        }
        // Levels after the tenth alternate are still checked for being defined, but their
        // directories are not listed.
        if (dirs.size() <= MAX_ALTERNATES)
            dirs.emplace_back(archDirectory(entry, archname), entry->tag);
    }
    BinaryListing listing;
    listing.scans.reserve(dirs.size());
    for (const auto& [dir, tag] : dirs)
        if (!listDirectory(listing, ct, arch, dir, tag)) {
            logmsg(LOGMSG_ERROR, "Error scanning RPMs repository");
            return std::nullopt;
        }
    return listing;
}

int readBinaryPackages(configTag* ct, int arch, BinaryListing& listing) {
    const TransactionSetHandle ts = packageReader();
    BinaryListBuild build{ct, arch, &ct->headerlist[arch], {}};
    // emplace keeps the first source of a repeated name. The keys only view the names, so the
    // source list must outlive `build`.
    for (headerSourceList* source = ct->headersourcelist; source; source = source->next)
        build.firstSourceByName.emplace(source->name, source);
    // Packages already in the list stay ahead of the new ones; with an empty list, tail remains
    // the head pointer itself.
    while (*build.tail)
        build.tail = &(*build.tail)->next;
    std::vector<ScanDirectory>& scans = listing.scans;
    const ScanDirectory& main = scans[0];
    bool failed = false;
    while (!failed) {
        const std::string candidate = chooseCandidate(scans);
        if (candidate.empty()) break;
        std::size_t taken = 0;
        // The main directory goes first on a shared package name, although chooseCandidate lets
        // the last listing win. With bar-2 in main, bar-1 in level 1 and bar-3 in level 2, the
        // candidate is bar-3 but main's bar-2 is read; the next rounds take bar-3, then bar-1.
        if (!samePackageName(main.current(), candidate.c_str())) {
            for (taken = 1; taken < scans.size(); taken++)
                if (scans[taken].current() && candidate == scans[taken].current()) break;
        }
        ScanDirectory& scan = scans[taken];
        // Advancing before the read means a package that gets skipped is not chosen again, and
        // each round brings the loop nearer its end.
        const BuildGroup& package = scan.packages[scan.position++];
        // `taken` doubles as the chain level, since the scans stand in level order without gaps. A
        // package without a source returns Taken, so it does not stop the pass; only Failed does.
        failed = readNewestBuild(ct, arch, package, [&](const BuildIdentity& file) {
                     return readBinaryPackage(
                         build, ts.get(), joined(scan.dir, file.file, PATH_MAX_LENGTH).c_str(),
                         file.file.c_str(), static_cast<int>(taken), scan.tag.c_str());
                 }) == BuildRead::Failed;
    }
    // Packages linked before the failure stay in ct->headerlist[arch], and the provided index is
    // not created.
    if (failed) {
        logmsg(LOGMSG_ERROR, "Error scanning RPMs repository");
        return 1;
    }
    // Has to wait for the last package, because registerProvides adds capabilities throughout the
    // pass.
    createProvidedListIndex(ct->providedlist_idx[arch], arch);
    forgetFileTreeLookups(arch);
    return 0;
}

// Runs both steps back to back, so the source list must be complete before the call.
int generateHeaderList(configTag* ct, int arch, int incremental) {
    std::optional<BinaryListing> listing = listBinaryPackages(ct, arch, incremental);
    return listing ? readBinaryPackages(ct, arch, *listing) : 1;
}
