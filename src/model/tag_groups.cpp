// Tag groups: the dependency lists of one kind and the file list of a package.
#include "rpmfunctions.h"

namespace {

// `count` cut to the length of `list` when the list is present and shorter. A header may hold
// the parallel lists of one group with different lengths; the group's count is then that of
// its shortest list, so that every present list can be read up to it.
int cutToList(int count, const void* list, int listCount) {
    return list && listCount < count ? listCount : count;
}

int getDependencies(Header h, int nameTag, int flagsTag, int versionTag, char*** names,
                    uint_32** flags, char*** versions, int* count) {
    int nameCount = 0, flagCount = 0;
    *names = headerGetStringArrayEntry(h, nameTag, &nameCount);
    *flags = headerGetUInt32ArrayEntry(h, flagsTag, &flagCount);
    *versions = headerGetStringArrayEntry(h, versionTag, count);
    *count = cutToList(cutToList(*count, *names, nameCount), *flags, flagCount);
    return 0;
}

} // namespace

int getPackageRequires(Header h, char*** requirename, uint_32** requireflags,
                       char*** requireversion, int* requirecount) {
    return getDependencies(h, RPMTAG_REQUIRENAME, RPMTAG_REQUIREFLAGS, RPMTAG_REQUIREVERSION,
                           requirename, requireflags, requireversion, requirecount);
}

int getPackageProvides(Header h, char*** providename, uint_32** provideflags,
                       char*** provideversion, int* providecount) {
    return getDependencies(h, RPMTAG_PROVIDENAME, RPMTAG_PROVIDEFLAGS, RPMTAG_PROVIDEVERSION,
                           providename, provideflags, provideversion, providecount);
}

int getPackageObsoletes(Header h, char*** obsoletename, uint_32** obsoleteflags,
                        char*** obsoleteversion, int* obsoletecount) {
    return getDependencies(h, RPMTAG_OBSOLETENAME, RPMTAG_OBSOLETEFLAGS, RPMTAG_OBSOLETEVERSION,
                           obsoletename, obsoleteflags, obsoleteversion, obsoletecount);
}

int getPackageFiles(Header h, int** dirindexes, char*** dirnames, int* dirnamescount,
                    char*** basenames, int* filenamescount, char*** usernames, char*** groupnames,
                    int_16** fileflags) {
    int indexCount = 0, userCount = 0, groupCount = 0, modeCount = 0;
    *dirindexes =
        reinterpret_cast<int*>(headerGetUInt32ArrayEntry(h, RPMTAG_DIRINDEXES, &indexCount));
    *dirnames = headerGetStringArrayEntry(h, RPMTAG_DIRNAMES, dirnamescount);
    *basenames = headerGetStringArrayEntry(h, RPMTAG_BASENAMES, filenamescount);
    *usernames = headerGetStringArrayEntry(h, RPMTAG_FILEUSERNAME, &userCount);
    *groupnames = headerGetStringArrayEntry(h, RPMTAG_FILEGROUPNAME, &groupCount);
    *fileflags =
        reinterpret_cast<int_16*>(headerGetUInt16ArrayEntry(h, RPMTAG_FILEMODES, &modeCount));
    int count = cutToList(*filenamescount, *dirindexes, indexCount);
    count = cutToList(count, *usernames, userCount);
    count = cutToList(count, *groupnames, groupCount);
    *filenamescount = cutToList(count, *fileflags, modeCount);
    return 0;
}
