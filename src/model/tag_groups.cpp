// Tag groups: the dependency lists of one kind and the file list of a package.
#include "rpmfunctions.h"

namespace {

int getDependencies(Header h, int nameTag, int flagsTag, int versionTag, char*** names,
                    uint_32** flags, char*** versions, int* count) {
    *names = headerGetStringArrayEntry(h, nameTag, count);
    *flags = static_cast<uint_32*>(headerGetUIntArrayEntry(h, flagsTag, count));
    *versions = headerGetStringArrayEntry(h, versionTag, count);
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
    int unused = 0; // these lists are as long as the base name list
    *dirindexes = static_cast<int*>(headerGetUIntArrayEntry(h, RPMTAG_DIRINDEXES, &unused));
    *dirnames = headerGetStringArrayEntry(h, RPMTAG_DIRNAMES, dirnamescount);
    *basenames = headerGetStringArrayEntry(h, RPMTAG_BASENAMES, filenamescount);
    *usernames = headerGetStringArrayEntry(h, RPMTAG_FILEUSERNAME, &unused);
    *groupnames = headerGetStringArrayEntry(h, RPMTAG_FILEGROUPNAME, &unused);
    *fileflags = static_cast<int_16*>(headerGetUIntArrayEntry(h, RPMTAG_FILEMODES, &unused));
    return 0;
}
