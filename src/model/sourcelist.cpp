// The source package list of a repository: its chain's source directories read level by level,
// packages of a later level replacing those of the same name from earlier levels.
#include <cerrno>
#include <cstring>
#include <string>

#include <rpm/rpmlib.h>

#include "headerlist.h"
#include "log.h"
#include "model_records.h"
#include "newest_builds.h"
#include "recorded_packages.h"
#include "require_records.h"
#include "rpmfunctions.h"

long sourceid = 0;
void (*packageFileHandled)(const configTag* ct, int arch) = nullptr;

namespace {

constexpr std::size_t SOURCE_PATH_MAX = 1024;
constexpr std::size_t TEXT_BUFFER = 4096;

const char* orEmpty(const char* text) {
    return text ? text : "";
}

// True when `listed` is newer than or as new as `candidate`: epoch, then version, then release.
bool notOlderThan(const headerSourceList* listed, const headerSourceList* candidate) {
    if (listed->epoch != candidate->epoch) return listed->epoch > candidate->epoch;
    const int version = rpmvercmp(orEmpty(listed->version), orEmpty(candidate->version));
    if (version != 0) return version > 0;
    return rpmvercmp(orEmpty(listed->release), orEmpty(candidate->release)) >= 0;
}

// `pkg` takes the place of `cur` (reached through `place`); when it is a package of the
// repository's own level that is not newer than `cur`, it carries the upstream warning.
void replaceListed(headerSourceList** place, headerSourceList* pkg, configTag* ct, int level) {
    headerSourceList* cur = *place;
    if (level == ct->repository_level && notOlderThan(cur, pkg)) {
        char text[TEXT_BUFFER];
        std::snprintf(text, sizeof text,
                      "is older or same release of upstream package in %s (%ld:%s-%s <= %ld:%s-%s)",
                      ct->repository[cur->altrepository]->tag, pkg->epoch, orEmpty(pkg->version),
                      orEmpty(pkg->release), cur->epoch, orEmpty(cur->version),
                      orEmpty(cur->release));
        lognote(LogNote::NotNewerThanUpstream, "%s(source,%s): %s", pkg->name,
                ct->repository[level]->tag, text);
        addWarning(pkg, text);
    }
    pkg->next = cur->next;
    pkg->old = cur;
    cur->updatingparent = pkg;
    *place = pkg;
}

// Puts a package of a level above 0 into the list at its case-folded name place, replacing a
// package of exactly the same name: names that differ only in case (Zeta, zeta) are two
// packages, however they are placed.
void mergeIntoList(headerSourceList** list, headerSourceList* pkg, configTag* ct, int level) {
    headerSourceList** place = list;
    while (*place && strcasecmp((*place)->name, pkg->name) < 0)
        place = &(*place)->next;
    for (headerSourceList** same = place; *same && strcasecmp((*same)->name, pkg->name) == 0;
         same = &(*same)->next) {
        if (std::strcmp((*same)->name, pkg->name) == 0) {
            replaceListed(same, pkg, ct, level);
            return;
        }
    }
    pkg->next = *place;
    *place = pkg;
}

// The build requirements as Require records; false when memory runs out.
bool readRequires(Header h, headerSourceList* pkg) {
    char** names = nullptr;
    uint_32* flags = nullptr;
    char** versions = nullptr;
    int count = 0;
    getPackageRequires(h, &names, &flags, &versions, &count);
    if (!names || !flags || !versions) count = 0;
    if (!makeRequireRecords(names, flags, versions, count, &pkg->require, &pkg->requirecount))
        return false;
    std::free(names); // the texts now belong to the Require records
    std::free(flags);
    std::free(versions);
    return true;
}

// Reads the changelog and warns about entries without packager or text.
void readChangelog(Header h, headerSourceList* pkg) {
    for (changeLog* entry = getPackageChangelog(h, pkg); entry; entry = entry->next) {
        if (entry->pkg && entry->text) continue;
        lognote(LogNote::IncompleteChangelog, "%s: missing changelog name and/or text", pkg->name);
        addWarning(pkg, "missing changelog name and/or text");
    }
}

// A record of the package in `h`, or null when memory runs out.
headerSourceList* makeSourcePackage(Header h, int level, int mode) {
    auto* pkg = newRecord<headerSourceList>();
    if (!pkg) return nullptr;
    int dirnamescount = 0;
    char** usernames = nullptr;
    char** groupnames = nullptr;
    int_16* fileflags = nullptr;
    getPackageFiles(h, &pkg->dirindex, &pkg->dirname, &dirnamescount, &pkg->basename,
                    &pkg->filenamecount, &usernames, &groupnames, &fileflags);
    freeargv(usernames);
    freeargv(groupnames);
    std::free(fileflags);
    if (pkg->filenamecount && !pkg->dirindex) return nullptr;
    pkg->id = ++sourceid;
    pkg->altrepository = level;
    getPackageInfoIntoHeaderSourceList(h, pkg);
    if (!readRequires(h, pkg)) return nullptr;
    if (mode & 1) readChangelog(h, pkg);
    return pkg;
}

} // namespace

int addToSourceHeaderList(headerSourceList** headersourcelist, configTag* ct, int mode,
                          int altrepository) {
    const bool own = altrepository == ct->repository_level || altrepository == -1;
    const int level = altrepository == -1 ? 0 : altrepository;
    const char* dir =
        own ? ct->repository_source_dir : ct->repository[altrepository]->repository_source_dir;
    const TransactionSetHandle ts = packageReader();

    logmsg(LOGMSG_DEBUG, "scanning source directory '%s' (%d)", dir, level);
    const PackageListing listing(dir, sourcerpmselector);
    if (listing.failed()) {
        logmsg(LOGMSG_ERROR, "cannot scan directory '%s' (%s)", dir, std::strerror(errno));
        return 1;
    }

    headerSourceList** levelZeroEnd = headersourcelist; // where level 0 appends
    while (*levelZeroEnd)
        levelZeroEnd = &(*levelZeroEnd)->next;
    const auto readBuild = [&](const BuildIdentity& build) {
        std::string path = std::string(dir) + build.file;
        if (path.size() > SOURCE_PATH_MAX) path.resize(SOURCE_PATH_MAX);
        logmsg(LOGMSG_DEBUG, "getting header for %s", path.c_str());
        rpmts rawTs = ts.get();
        Header h = nullptr;
        std::string reason;
        PackageFileBytes bytes;
        if (readListedHeader(ct, -1, &rawTs, path.c_str(), &h, &reason, &bytes) != HEADER_READ) {
            logskip(LogSkip::Unreadable, "%s: unable to read header (%s); skipping.",
                    build.file.c_str(), reason.c_str());
            return BuildRead::Unreadable;
        }
        const HeaderHandle header(h);
        headerSourceList* pkg = makeSourcePackage(h, level, mode);
        if (!pkg) return BuildRead::Failed;
        pkg->filename = xstrdup(build.file.c_str());
        pkg->sha256 = bytes.sha256();
        if (level == 0) {
            *levelZeroEnd = pkg;
            levelZeroEnd = &pkg->next;
        } else {
            mergeIntoList(headersourcelist, pkg, ct, level);
        }
        return BuildRead::Taken;
    };
    for (const BuildGroup& group : newestBuildGroups(ct, -1, dir, listing))
        if (readNewestBuild(ct, -1, group, readBuild) == BuildRead::Failed) return 1;
    return 0;
}

int generateSourceHeaderList(configTag* ct, int mode, int incremental) {
    if (!incremental) {
        if (addToSourceHeaderList(&ct->headersourcelist, ct, mode, -1) == 0) return 0;
        logmsg(LOGMSG_ERROR, "Error scanning alternate SRPMs repository");
        return 1;
    }
    for (int level = 0;
         level <= ct->repository_level && level < CHAIN_SIZE && ct->repository[level]; level++) {
        if (addToSourceHeaderList(&ct->headersourcelist, ct, mode, level) != 0) {
            logmsg(LOGMSG_ERROR, "Error scanning alternate SRPMs repository");
            return 1;
        }
    }
    return 0;
}

headerSourceList* findSourcePackage(headerSourceList* list, const char* name, const char* version,
                                    const char* release, int altrepository) {
    const auto matches = [&](const headerSourceList* pkg) {
        return (!release || std::strcmp(orEmpty(pkg->release), release) == 0) &&
               (!version || std::strcmp(orEmpty(pkg->version), version) == 0) &&
               (altrepository < 0 || altrepository == pkg->altrepository);
    };
    for (headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        if (std::strcmp(pkg->name, name) != 0) continue;
        for (headerSourceList* candidate = pkg; candidate; candidate = candidate->old)
            if (matches(candidate)) return candidate;
    }
    return nullptr;
}
