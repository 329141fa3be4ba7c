// One binary package: its header read with the list's own transaction set, tied to its source
// package, registered with the capabilities it provides and the paths it contains.
#include "binarypackage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <rpm/rpmtag.h>

#include "log.h"
#include "model_records.h"
#include "package_identity.h"
#include "recorded_packages.h"
#include "require_records.h"

namespace {

constexpr std::size_t FILE_PATH_MAX = 1023;

// What a header gives besides the descriptive values, copied out of it.
struct HeaderLists {
    char** requirename = nullptr;
    uint_32* requireflags = nullptr;
    char** requireversion = nullptr;
    int requirecount = 0;
    int* dirindexes = nullptr;
    char** dirnames = nullptr;
    int dirnamescount = 0;
    char** basenames = nullptr;
    char** usernames = nullptr;
    char** groupnames = nullptr;
};

// Reads the header and copies its values into `pkg`. False when the header cannot be read;
// `*reason` then says why, as far as anything said.
bool readHeaderValues(const BinaryListBuild& build, rpmts ts, const char* path, headerList& pkg,
                      HeaderLists& lists, std::string* reason, PackageFileBytes& bytes) {
    Header h = nullptr;
    if (readListedHeader(build.ct, build.arch, &ts, path, &h, reason, &bytes) != HEADER_READ)
        return false;
    const HeaderHandle header(h);
    getPackageObsoletes(h, &pkg.obsoletename, &pkg.obsoleteflags, &pkg.obsoleteversion,
                        &pkg.obsoletecount);
    getPackageProvides(h, &pkg.providename, &pkg.provideflags, &pkg.provideversion,
                       &pkg.providecount);
    getPackageRequires(h, &lists.requirename, &lists.requireflags, &lists.requireversion,
                       &lists.requirecount);
    getPackageFiles(h, &lists.dirindexes, &lists.dirnames, &lists.dirnamescount, &lists.basenames,
                    &pkg.filenamecount, &lists.usernames, &lists.groupnames, &pkg.fileflags);
    getPackageInfoIntoHeaderList(h, &pkg);
    return true;
}

// Releases the values read into a package that is left out.
void releaseDropped(headerList& pkg, HeaderLists& lists) {
    for (char* text : {pkg.name, pkg.version, pkg.release, pkg.summary, pkg.group, pkg.description,
                       pkg.sourcename, pkg.arch})
        std::free(text);
    freeargv(pkg.obsoletename);
    std::free(pkg.obsoleteflags);
    freeargv(pkg.obsoleteversion);
    freeargv(pkg.providename);
    std::free(pkg.provideflags);
    freeargv(pkg.provideversion);
    std::free(pkg.fileflags);
    freeargv(lists.requirename);
    freeargv(lists.requireversion);
    lists.requirename = lists.requireversion = nullptr;
}

// Links the package after the architecture's last one and after the last package of its source
// for this architecture.
void linkPackage(BinaryListBuild& build, headerList* pkg, headerSourceList* source) {
    pkg->sourceheader = source;
    headerList** brother = &source->firstchild[build.arch];
    while (*brother)
        brother = &(*brother)->nextbrother;
    *brother = pkg;
    *build.tail = pkg;
    build.tail = &pkg->next;
}

// Registers the package with each capability it provides. False when memory runs out.
bool registerProvides(BinaryListBuild& build, headerList* pkg) {
    const int count = pkg->providename && pkg->provideflags ? pkg->providecount : 0;
    pkg->provided = static_cast<providedList**>(std::calloc(count ? count : 1, sizeof(void*)));
    if (!pkg->provided) return false;
    for (int j = 0; j < count; j++) {
        providedList* capability = findOrCreateProvidedListEntry(
            build.ct->providedlist_idx[build.arch], pkg->providename[j], 1, build.arch);
        if (!capability) return false;
        pkg->provided[j] = capability;
        if (capability->numproviders < 0) {
            std::fprintf(stderr, "%s has %d providers but is ignored\n", capability->name,
                         capability->numproviders);
            continue;
        }
        const char* version =
            pkg->provideversion && pkg->provideversion[j] ? pkg->provideversion[j] : "";
        if (!appendEntry(&capability->provider, capability->numproviders, pkg) ||
            !appendEntry(&capability->version, capability->numproviders, xstrdup(version)))
            return false;
        if (capability->numproviders == 0) capability->flags = pkg->provideflags[j];
        capability->numproviders++;
    }
    return true;
}

bool makeRequires(headerList* pkg, HeaderLists& lists) {
    const int count = lists.requirename && lists.requireflags ? lists.requirecount : 0;
    return makeRequireRecords(lists.requirename, lists.requireflags, lists.requireversion, count,
                              &pkg->require, &pkg->requirecount);
}

// The path of file `i`; a directory index outside the directory list gives the base name alone.
std::string filePath(const HeaderLists& lists, int i) {
    const int dir = lists.dirindexes[i];
    std::string path = dir >= 0 && dir < lists.dirnamescount ? lists.dirnames[dir] : "";
    path += lists.basenames[i];
    if (path.size() > FILE_PATH_MAX) path.resize(FILE_PATH_MAX);
    return path;
}

// Enters each file into the tree with its owners; the tree entry gets the package as a provider
// once. The file "/" (directory "/" with an empty base name) is the tree's root node. False when
// memory runs out.
bool registerFiles(BinaryListBuild& build, headerList* pkg, const HeaderLists& lists) {
    const int count = lists.dirindexes && lists.basenames ? pkg->filenamecount : 0;
    pkg->filenamecount = count;
    const std::size_t slots = count ? count : 1;
    pkg->file = static_cast<fileTree**>(std::calloc(slots, sizeof(void*)));
    pkg->fileuser = static_cast<fileUserList**>(std::calloc(slots, sizeof(void*)));
    pkg->filegroup = static_cast<fileGroupList**>(std::calloc(slots, sizeof(void*)));
    if (!pkg->file || !pkg->fileuser || !pkg->filegroup) return false;
    configTag* ct = build.ct;
    const int arch = build.arch;
    for (int i = 0; i < count; i++) {
        const std::string path = filePath(lists, i);
        fileTree* entry = path == "/"
                              ? findOrCreateFileTreeRoot(ct, arch)
                              : findOrCreateFileTreeEntry(&ct->filetree[arch], path.c_str(), arch);
        if (!entry) return false;
        pkg->file[i] = entry;
        if (lists.usernames)
            pkg->fileuser[i] =
                findOrCreateFileUserListEntry(&ct->fileuserlist[arch], lists.usernames[i], arch);
        if (lists.groupnames)
            pkg->filegroup[i] =
                findOrCreateFileGroupListEntry(&ct->filegrouplist[arch], lists.groupnames[i], arch);
        // Packages are read one at a time, so one already among the providers is the last one.
        const bool present =
            entry->numproviders > 0 && entry->provider[entry->numproviders - 1] == pkg;
        if (entry->numproviders < 0 || present) continue;
        if (!addFileTreeProvider(entry, pkg, arch)) return false;
    }
    return true;
}

void releaseLists(HeaderLists& lists) {
    std::free(lists.requirename); // the texts belong to the Require records
    std::free(lists.requireflags);
    std::free(lists.requireversion);
    std::free(lists.dirindexes);
    freeargv(lists.dirnames);
    freeargv(lists.basenames);
    freeargv(lists.usernames);
    freeargv(lists.groupnames);
}

// The version and release of the source package that built a package.
struct SourceBuild {
    std::string version;
    std::string release;
};

// What a source package file name such as foo-1.2-3.src.rpm (rpm names them
// name-version-release.src.rpm, or .nosrc.rpm) says of its build; empty texts when it has
// fewer than two "-".
SourceBuild sourceBuildOf(std::string_view file) {
    for (const std::string_view suffix : {".src.rpm", ".nosrc.rpm"}) {
        if (file.ends_with(suffix)) {
            file.remove_suffix(suffix.size());
            break;
        }
    }
    const std::size_t last = file.rfind('-');
    if (last == std::string_view::npos || last == 0) return {};
    const std::size_t second = file.rfind('-', last - 1);
    if (second == std::string_view::npos) return {};
    return {std::string(file.substr(second + 1, last - second - 1)),
            std::string(file.substr(last + 1))};
}

// The source package of `pkg`, or null (with its warning) when it has none. It is looked up by
// the source package file name the header records, which a subpackage with a version or
// release of its own shares with the others.
headerSourceList* sourceOf(BinaryListBuild& build, headerList& pkg, const char* path, int level,
                           const char* tag) {
    if (!pkg.sourcename) {
        logskip(
            LogSkip::NoSourceName,
            "sourcename undefined in RPM file %s, it might be a source RPM with wrong filename; skipping package.",
            path);
        return nullptr;
    }
    const SourceBuild built = sourceBuildOf(pkg.sourcename);
    if (getPackageNameFromFile(pkg.sourcename) == 1) {
        logskip(LogSkip::MalformedSourceName,
                "file %s doesn't have a standard format; skipping package.", path);
        return nullptr;
    }
    const auto first = build.firstSourceByName.find(pkg.sourcename);
    headerSourceList* source =
        first == build.firstSourceByName.end()
            ? nullptr
            : findSourcePackage(first->second, pkg.sourcename, built.version.c_str(),
                                built.release.c_str(), level);
    if (!source)
        logskip(LogSkip::MissingSource, "%s(%s,%s): missing SRPM %s-%s-%s; skipping.", pkg.name,
                build.ct->arch[build.arch], tag, pkg.sourcename, built.version.c_str(),
                built.release.c_str());
    return source;
}

} // namespace

BuildRead readBinaryPackage(BinaryListBuild& build, rpmts ts, const char* path,
                            const char* entryname, int level, const char* tag) {
    logmsg(LOGMSG_DEBUG, "getting header for %s", path);
    headerList read{};
    HeaderLists lists;
    std::string reason;
    PackageFileBytes bytes;
    if (!readHeaderValues(build, ts, path, read, lists, &reason, bytes)) {
        logskip(LogSkip::Unreadable, "%s: unable to read header (%s); skipping.", entryname,
                reason.c_str());
        return BuildRead::Unreadable;
    }
    headerSourceList* source = sourceOf(build, read, path, level, tag);
    if (!source) {
        releaseDropped(read, lists);
        releaseLists(lists);
        return BuildRead::Taken;
    }
    auto* pkg = newRecord<headerList>();
    if (pkg) {
        *pkg = read;
        pkg->altrepository = level;
        pkg->filename = xstrdup(entryname);
        pkg->sha256 = bytes.sha256(); // outside the lock: the whole file is read here
        linkPackage(build, pkg, source);
    }
    const bool added = pkg && registerProvides(build, pkg) && makeRequires(pkg, lists) &&
                       registerFiles(build, pkg, lists);
    releaseLists(lists);
    if (!added) {
        logmsg(LOGMSG_ERROR, "header in file %s is corrupted; aborting.\n", path);
        return BuildRead::Failed;
    }
    return BuildRead::Taken;
}

int getPackageInfoIntoHeaderList(Header h, headerList* hl) {
    readPackageIdentity(h, hl);
    hl->description = headerGetStringEntry(h, RPMTAG_DESCRIPTION);
    hl->sourcename = headerGetStringEntry(h, RPMTAG_SOURCERPM);
    hl->group = headerGetStringEntry(h, RPMTAG_GROUP);
    hl->size = readPackageSize(h);
    return 0;
}

headerList* findPackageByName(headerList* list, const char* name) {
    for (headerList* pkg = list; pkg; pkg = pkg->next)
        if (pkg->name && std::strcmp(pkg->name, name) == 0) return pkg;
    return nullptr;
}
