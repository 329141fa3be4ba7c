// Records of the repository model and the operations that build it: the provides index, the file
// tree with owner names, the source package list with changelogs, the per-architecture binary
// package lists, statistics and changelog reports. Every record lives until the process ends, but
// for the file trees a writer releases once it has written them (releaseFileTree).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <rpm/rpmtypes.h>

#include "changelog.h"
#include "tarnwick.h"

struct headerList;
struct headerSourceList;
struct requireList;

// One requirement of a source or binary package.
struct Require {
    char* name;
    long flags; // dependency sense flags
    char* version;
    providedList* resolved; // null here; filled by a dependency resolver
};

struct warningList {
    char* text;
    warningList* next;
};

struct rebuildList {
    headerSourceList* sourceheader;
    headerList* provider;
    rebuildList* next;
};

// One provided capability of an architecture, in a list sorted by name.
struct providedList {
    char* name;
    long flags;                 // sense flags given by the first provider
    int numproviders;           // negative: a capability the binary list ignores
    headerList** provider;      // numproviders entries, in the order added
    int numbuildproviders;      // not filled by this library
    headerList** buildprovider; // not filled by this library
    char** version;             // parallel to provider
    providedList* next;
    long id; // 1, 2, 3 ... over all architectures of the process
};

// One path component of an architecture's file tree; siblings sorted by name.
struct fileTree {
    char* name; // without "/"
    fileTree* firstchild;
    fileTree* next;
    fileTree* parent; // null directly under the root
    int numproviders;
    headerList** provider; // each package at most once
    long id;               // 0, 1, 2 ... per architecture
};

struct fileUserList {
    char* name;
    fileUserList* next;
    long id; // 1, 2, 3 ... per architecture
};

struct fileGroupList {
    char* name;
    fileGroupList* next;
    long id; // 1, 2, 3 ... per architecture
};

// One source package.
struct headerSourceList {
    char* name;
    int altrepository; // level of the repository chain the file came from
    long epoch;
    char* version;
    char* release;
    char* summary;
    Packager* packager;
    char* group;
    char* description;
    char* url;
    char* license;
    char** source; // null-terminated, or null
    char** patch;  // null-terminated, or null
    char* arch;
    char* buildarchs;  // a single string, or the entries of an array joined with blanks
    char* excludearch; // as buildarchs
    int* dirindex;
    long size; // SIZE, or LONGSIZE above 4 GiB; -1 when both are missing
    char** dirname;
    char** basename;
    int filenamecount;
    long buildtime;
    int requirecount;
    Require** require;        // build requirements
    headerList** required;    // not filled by this library
    int providecount;         // not filled by this library
    requireList* requirelist; // not filled by this library
    headerSourceList* next;
    headerSourceList* old; // the same name of an earlier level, replaced by this one
    changeLog* changelog;
    headerList* firstchild[ARCHS_PER_REPOSITORY]; // first binary package per architecture
    warningList* firstwarning;
    headerSourceList* updatingparent; // the package of a later level that replaced this one
    rebuildList* firstrebuild;
    long id;        // 1, 2, 3 ... over the process
    char* filename; // the package file's name in its directory
    char* sha256;   // the package file's SHA-256 in hexadecimal; null when it was not read
};

// One binary package of an architecture.
struct headerList {
    char* name;
    int altrepository;
    long epoch;
    char* version;
    char* release;
    char* summary;
    char* group;
    char* description;
    char* sourcename; // source package name
    char* arch;
    long size; // SIZE, or LONGSIZE above 4 GiB; -1 when both are missing
    char** obsoletename;
    uint32_t* obsoleteflags;
    char** obsoleteversion;
    int obsoletecount;
    char** providename;
    uint32_t* provideflags;
    char** provideversion;
    int providecount;
    int requirecount;
    Require** require;
    providedList** provided; // parallel to providename
    int filenamecount;
    fileTree** file;
    int16_t* fileflags; // mode words
    fileUserList** fileuser;
    fileGroupList** filegroup;
    int recursed; // 1 once the closure of requirelist was started
    requireList* requirelist;
    headerList* next;
    headerList* nextbrother; // next package of this architecture from the same source
    headerSourceList* sourceheader;
    int obsoleted;  // not filled by this library
    long id;        // not filled by this library
    char* filename; // the package file's name in its directory
    char* sha256;   // the package file's SHA-256 in hexadecimal; null when it was not read
};

// Counts of a repository's own packages (those of its own chain level).
struct headerStats {
    int headercount[ARCHS_PER_REPOSITORY];
    int headersourcecount;
    int64_t headersize[ARCHS_PER_REPOSITORY];
    int64_t headersourcesize;
    headerSourceList** headersourcelistvec;           // headersourcecount entries
    headerList** headerlistvec[ARCHS_PER_REPOSITORY]; // headercount[arch] entries
    long changelog_total;
};

// Provides index and file tree.

extern int providedListCount[ARCHS_PER_REPOSITORY]; // capabilities per architecture
extern std::atomic<long> providedListId;            // last capability id handed out

// Empties the index slots, the file tree root and the capability count of `arch`; frees nothing.
void cleanProvidedListIndex(configTag* ct, int arch);

// Points slots 1 to 19 of `idx` at every (n / 20)-th capability, when the list holds more than 20.
void createProvidedListIndex(providedList** idx, int arch);

// The capability named `findname`; with `create`, a new one linked at its sorted place when none
// exists (flags and versions are left to the caller). Null without `create` when absent.
providedList* findOrCreateProvidedListEntry(providedList** idx, const char* findname, int create,
                                            int arch);

// The entry named `findname` among the siblings starting at `*first`, made when missing; a new
// entry has no parent (the caller sets it).
fileTree* findOrCreateFileTreeBrother(fileTree** first, const char* findname, int arch);

// The entry of the last component of the absolute path `findname`, made with its missing
// ancestors; a path of at most one character gives `*first`.
fileTree* findOrCreateFileTreeEntry(fileTree** first, const char* findname, int arch);

// Adds `pkg` to the providers of `entry` of `arch`'s tree (counted in numproviders); false when
// memory runs out.
bool addFileTreeProvider(fileTree* entry, headerList* pkg, int arch);

// Drops the name lookups of the long sibling lists of `arch`'s tree, which serve only while the
// tree grows (a later lookup walks the list and maps it again).
void forgetFileTreeLookups(int arch);

// Frees the file tree of `arch`, the file lists of its packages (their filenamecount becomes
// 0) and the owner names they point to, for a writer that has written them out and reads them
// no more. The nodes of every tree built for architecture slot `arch` share one arena and are
// freed together: one repository's model at a time.
void releaseFileTree(configTag* ct, int arch);

// The node of "/" itself in `arch`'s tree (ct->filetreeroot[arch]), made on first use: its name
// is empty, it has no parent, and the entries directly under it are those of
// ct->filetree[arch] (whose parent stays null). Null when memory runs out.
fileTree* findOrCreateFileTreeRoot(configTag* ct, int arch);

fileUserList* findOrCreateFileUserListEntry(fileUserList** first, const char* name, int arch);
fileGroupList* findOrCreateFileGroupListEntry(fileGroupList** first, const char* name, int arch);
// Frees the owner name lists of `arch` (ct->fileuserlist, ct->filegrouplist).
void releaseFileOwners(configTag* ct, int arch);

// Source package list.

extern long sourceid;                     // last source package id handed out
extern changeLogFull* firstchangelogfull; // every changelog entry read, newest first

// Builds ct->headersourcelist: level by level over the chain with `incremental`, else from the
// repository's own directory. `mode` bit 0 reads changelogs. 0, or 1 on error.
int generateSourceHeaderList(configTag* ct, int mode, int incremental);

// Reads the source directory of chain level `altrepository` (-1: the repository's own, as level
// 0) into the list. 0, or 1 on error.
int addToSourceHeaderList(headerSourceList** headersourcelist, configTag* ct, int mode,
                          int altrepository);

// Copies the descriptive values of `h` into `hl`. Returns 0.
int getPackageInfoIntoHeaderSourceList(Header h, headerSourceList* hl);

// The first package named `name` (or, along its `old` chain, an older one) whose version and
// release equal the given ones where those are not null, and whose level is `altrepository`
// unless that is negative. Null when none.
headerSourceList* findSourcePackage(headerSourceList* list, const char* name, const char* version,
                                    const char* release, int altrepository);

// Reads the changelog of `h` into `headersource` and the process-wide chain; returns its first
// entry, or null when the header has none.
changeLog* getPackageChangelog(Header h, headerSourceList* headersource);

// Adds `text` to the package's warnings unless present. Returns the head of the warnings, or the
// existing warning with that text; null for a null package or no memory.
warningList* addWarning(headerSourceList* pkg, const char* text);

// As addWarning, for the pair (sourceheader, provider) among the rebuild notes.
rebuildList* addRebuild(headerSourceList* pkg, headerSourceList* sourceheader,
                        headerList* provider);

// Called once for each package file a list build has handled, read or left out: with the
// repository and the architecture slot, or -1 for the source list. Null when nobody listens;
// set it before a build starts. Architectures built in parallel call it from their threads.
extern void (*packageFileHandled)(const configTag* ct, int arch);

// Binary package list.

// Builds ct->headerlist[arch] from the chain's directories (with `incremental`) or the
// repository's own: the main directory and up to ten alternate directories read in one pass in
// package name order (the two steps of binary_listing.h). 0, or 1 on error.
int generateHeaderList(configTag* ct, int arch, int incremental);

// Copies the descriptive values of `h` into `hl`. Returns 0.
int getPackageInfoIntoHeaderList(Header h, headerList* hl);

// The first package of `list` named exactly `name`, or null.
headerList* findPackageByName(headerList* list, const char* name);

// Statistics and reports.

// Counts and lists the own binary packages of `arch` that have a source. Returns 0.
int generateHeaderStats(configTag* ct, int arch);

// Counts and lists the own source packages and updates the packagers' counters; run once per
// repository. 0, or 1 when memory runs out.
int generateHeaderSourceStats(configTag* ct);

// Orderings of arrays of headerSourceList pointers: newest build first; group by bytes.
int compareSourceHeaderBuildDate(const void* a, const void* b);
int compareGroup(const void* a, const void* b);

// The entry's date, "%a %h %d %Y" in local time, into `buf` (16 bytes); returns `buf`.
char* changeLogTimeStr(char* buf, const changeLog* changelog);

// Writes the changelog entries of the repository's own source packages made at or after
// `sincetime`, newest first, as plain text or (with `html`) HTML. Returns 0.
int printChangelogSince(FILE* fout, configTag* ct, struct tm* sincetime, int html);

// Writes the entries from `changelog` on to standard output. Returns 0.
int printChangelog(const changeLog* changelog);

// Writes `st` with ")" as "]", ":" as "_" and "(" as "[".
void fprintf_depstable_filtered_var(FILE* f, const char* st);

// Whole repository.

enum class BuildThreads { Serial, Parallel };

// Builds the source list (changelogs with `mode` bit 0), then every architecture's binary list —
// one thread per architecture with BuildThreads::Parallel — then the statistics into a new
// ct->stats. 0, or 1 when a step failed (the steps after it are not run).
int buildRepositoryModel(configTag* ct, int mode, int incremental, BuildThreads threads);
