// The model library run on one header: getters, tag groups and package records, with the
// checks that hold for any header.
#include "model_exercise.h"

#include <rpm/rpmtag.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "changelog.h"
#include "fuzz_check.h"
#include "header_recipe.h"
#include "headerlist.h"
#include "rpmfunctions.h"
#include "utf8.h"

namespace {

// Every byte read goes into this sink, so that the reads cannot be left out.
volatile unsigned sink;

void touch(const char* text) {
    if (text) sink = sink + static_cast<unsigned>(std::strlen(text));
}

struct TagDataRelease {
    void operator()(rpmtd td) const { rpmtdFree(td); }
};
using RawTag = std::unique_ptr<std::remove_pointer_t<rpmtd>, TagDataRelease>;

// The tag as stored, read straight from the RPM library; empty when the header lacks it.
RawTag raw(Header h, rpmTagVal tag) {
    RawTag td(rpmtdNew());
    if (!headerGet(h, tag, td.get(), HEADERGET_DEFAULT)) return nullptr;
    return td;
}

// What a getter gives of a stored text: the text itself when it is UTF-8, else its Latin-1
// reading in UTF-8.
std::string asUtf8(const char* stored) {
    return utf8::fromLatin1IfInvalid(stored).value_or(stored);
}

// Each getter on `tag`, its copy compared with what the RPM library holds.
void exerciseGetters(Header h, rpmTagVal tag) {
    const RawTag td = raw(h, tag);
    if (!td) return;
    const rpmTagType type = rpmtdType(td.get());
    const rpm_count_t count = rpmtdCount(td.get());
    const bool single = count == 1;

    char* text = headerGetStringEntry(h, tag);
    FUZZ_CHECK((text != nullptr) ==
               (single && (type == RPM_STRING_TYPE || type == RPM_I18NSTRING_TYPE)));
    if (text) FUZZ_CHECK(text == asUtf8(rpmtdGetString(td.get())));
    std::free(text);

    int arrayCount = -7;
    char** array = headerGetStringArrayEntry(h, tag, &arrayCount);
    FUZZ_CHECK((array != nullptr) == (type == RPM_STRING_ARRAY_TYPE && count > 0));
    if (array) {
        FUZZ_CHECK(arrayCount == static_cast<int>(count));
        const auto* stored = static_cast<const char* const*>(td->data);
        for (rpm_count_t i = 0; i < count; i++)
            FUZZ_CHECK(array[i] == asUtf8(stored[i]));
        FUZZ_CHECK(array[count] == nullptr);
    } else {
        FUZZ_CHECK(arrayCount == 0);
    }
    freeargv(array);

    const std::size_t width = integerWidth(type);
    const long long value = headerGetUIntEntry(h, tag);
    if (!single || width == 0) FUZZ_CHECK(value == -1);

    int integerCount = -7;
    void* integers = headerGetUIntArrayEntry(h, tag, &integerCount);
    FUZZ_CHECK((integers != nullptr) == (width != 0 && count > 0));
    if (count > 0) FUZZ_CHECK(integerCount == static_cast<int>(count));
    if (integers) {
        FUZZ_CHECK(std::memcmp(integers, td->data, width * count) == 0);
        if (single && width < 8) {
            unsigned long long stored = 0;
            std::memcpy(&stored, td->data, width); // little-endian machine
            FUZZ_CHECK(value == static_cast<long long>(stored));
        }
    }
    std::free(integers);
}

// A group's count never exceeds a list that is present.
void checkCountWithin(Header h, rpmTagVal tag, const void* list, int count) {
    if (!list) return;
    const RawTag td = raw(h, tag);
    FUZZ_CHECK(td && count <= static_cast<int>(rpmtdCount(td.get())));
}

using DependencyGroup = int (*)(Header, char***, uint_32**, char***, int*);

// One dependency group, read as the list builders read it: entry j of each present list for
// every j below the count.
void exerciseDependencies(Header h, DependencyGroup group, rpmTagVal nameTag, rpmTagVal flagsTag,
                          rpmTagVal versionTag) {
    char** names = nullptr;
    uint_32* flags = nullptr;
    char** versions = nullptr;
    int count = 0;
    FUZZ_CHECK(group(h, &names, &flags, &versions, &count) == 0);
    FUZZ_CHECK(count >= 0);
    checkCountWithin(h, nameTag, names, count);
    checkCountWithin(h, flagsTag, flags, count);
    checkCountWithin(h, versionTag, versions, count);
    if (!versions) FUZZ_CHECK(count == 0);
    for (int j = 0; j < count; j++) {
        if (names) touch(names[j]);
        if (flags) sink = sink + flags[j];
        touch(versions[j]);
    }
    freeargv(names);
    std::free(flags);
    freeargv(versions);
}

// The file list, read as the binary list builder reads it: every file's directory index, base
// name, owners and mode word, and the directory an index names when it lies in the list.
void exerciseFiles(Header h) {
    int* dirindexes = nullptr;
    char** dirnames = nullptr;
    char** basenames = nullptr;
    char** usernames = nullptr;
    char** groupnames = nullptr;
    int_16* fileflags = nullptr;
    int dirnamescount = 0, filenamescount = 0;
    FUZZ_CHECK(getPackageFiles(h, &dirindexes, &dirnames, &dirnamescount, &basenames,
                               &filenamescount, &usernames, &groupnames, &fileflags) == 0);
    checkCountWithin(h, RPMTAG_DIRINDEXES, dirindexes, filenamescount);
    checkCountWithin(h, RPMTAG_FILEUSERNAME, usernames, filenamescount);
    checkCountWithin(h, RPMTAG_FILEGROUPNAME, groupnames, filenamescount);
    checkCountWithin(h, RPMTAG_FILEMODES, fileflags, filenamescount);
    for (int i = 0; basenames && i < filenamescount; i++) {
        touch(basenames[i]);
        if (dirindexes) {
            const int dir = dirindexes[i];
            if (dirnames && dir >= 0 && dir < dirnamescount) touch(dirnames[dir]);
        }
        if (usernames) touch(usernames[i]);
        if (groupnames) touch(groupnames[i]);
        if (fileflags) sink = sink + static_cast<unsigned>(fileflags[i]);
    }
    std::free(dirindexes);
    freeargv(dirnames);
    freeargv(basenames);
    freeargv(usernames);
    freeargv(groupnames);
    std::free(fileflags);
}

void exerciseBinaryRecord(Header h) {
    headerList pkg{};
    FUZZ_CHECK(getPackageInfoIntoHeaderList(h, &pkg) == 0);
    for (char* text : {pkg.name, pkg.version, pkg.release, pkg.summary, pkg.arch, pkg.description,
                       pkg.sourcename, pkg.group})
        std::free(text);
}

// The source record and its changelog; the changelog entries are taken out of the process-wide
// chain again.
void exerciseSourceRecord(Header h) {
    headerSourceList pkg{};
    FUZZ_CHECK(getPackageInfoIntoHeaderSourceList(h, &pkg) == 0);
    for (changeLog* entry = getPackageChangelog(h, &pkg); entry;) {
        touch(entry->text);
        touch(entry->release);
        sink = sink + static_cast<unsigned>(entry->time);
        changeLog* next = entry->next;
        std::free(entry->release);
        std::free(entry->text);
        std::free(entry);
        entry = next;
    }
    while (firstchangelogfull) {
        changeLogFull* next = firstchangelogfull->next;
        std::free(firstchangelogfull);
        firstchangelogfull = next;
    }
    for (char* text : {pkg.name, pkg.version, pkg.release, pkg.summary, pkg.arch, pkg.buildarchs,
                       pkg.excludearch, pkg.description, pkg.group, pkg.license, pkg.url})
        std::free(text);
    freeargv(pkg.source);
    freeargv(pkg.patch);
}

} // namespace

void exerciseModel(Header h) {
    HeaderIterator tags = headerInitIterator(h);
    for (rpmTagVal tag = headerNextTag(tags); tag != RPMTAG_NOT_FOUND; tag = headerNextTag(tags))
        exerciseGetters(h, tag);
    headerFreeIterator(tags);

    exerciseDependencies(h, getPackageRequires, RPMTAG_REQUIRENAME, RPMTAG_REQUIREFLAGS,
                         RPMTAG_REQUIREVERSION);
    exerciseDependencies(h, getPackageProvides, RPMTAG_PROVIDENAME, RPMTAG_PROVIDEFLAGS,
                         RPMTAG_PROVIDEVERSION);
    exerciseDependencies(h, getPackageObsoletes, RPMTAG_OBSOLETENAME, RPMTAG_OBSOLETEFLAGS,
                         RPMTAG_OBSOLETEVERSION);
    exerciseFiles(h);
    exerciseBinaryRecord(h);
    exerciseSourceRecord(h);
    forgetPackagers();
}
