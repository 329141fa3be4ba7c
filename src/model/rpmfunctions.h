// RPM header access and package directory scanning for the repository model library: library
// set-up and the parsing lock, headers from package files and header images, tag values as
// owned copies, version checks and texts, and package file listing and name order.
#pragma once

#include <dirent.h>
#include <rpm/header.h>
#include <rpm/rpmlib.h>
#include <rpm/rpmts.h>
#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

// glibc declares basename; libiberty must not declare it a second time.
#ifndef HAVE_DECL_BASENAME
#define HAVE_DECL_BASENAME 1
#endif
#include <libiberty/libiberty.h> // xstrdup, freeargv

typedef std::uint32_t uint_32;
typedef std::int16_t int_16;

// ---- Set-up and the parsing lock --------------------------------------------------------------

// Serialises the RPM library's shared steps among threads (making transaction sets, parsing
// versions); created with the value 1 by rpminit.
extern sem_t rpm_mutex;

// Sends the RPM library's messages to the log (rpm_messages.h), loads its default
// configuration and creates rpm_mutex. Call once per process before any other operation of
// this header.
void rpminit();

// Holds rpm_mutex for the lifetime of the object.
class RpmMutexLock {
  public:
    RpmMutexLock();
    ~RpmMutexLock();
    RpmMutexLock(const RpmMutexLock&) = delete;
    RpmMutexLock& operator=(const RpmMutexLock&) = delete;
};

// Owners of the RPM library's handles; each releases its handle with the library's call.
struct HeaderRelease {
    void operator()(Header h) const { headerFree(h); }
};
using HeaderHandle = std::unique_ptr<std::remove_pointer_t<Header>, HeaderRelease>;

struct TransactionSetRelease {
    void operator()(rpmts ts) const { rpmtsFree(ts); }
};
using TransactionSetHandle = std::unique_ptr<std::remove_pointer_t<rpmts>, TransactionSetRelease>;

// A transaction set for reading package files in the calling thread: with the library's default
// checks, or with `unchecked` without checking digests or signatures. It is made under
// rpm_mutex with its keyring loaded, the one step of reading a package file that touches what
// the library shares among transaction sets; each thread then reads headers with its own
// transaction set without the lock.
TransactionSetHandle packageReader(bool unchecked = false);

// ---- Reading headers --------------------------------------------------------------------------

inline constexpr int HEADER_READ = 0;
inline constexpr int HEADER_UNREADABLE = 1;
inline constexpr int HEADER_IMAGE_TOO_LARGE = 2;

// Largest decompressed header image accepted, exclusive: an image of this size or more is
// refused.
inline constexpr std::size_t HEADER_IMAGE_LIMIT = 2000000;

// The package file a header was read from, held open after the read: its SHA-256 is taken from
// the same open file (the very bytes whose header was read, even when the name is replaced in
// the meantime), outside the lock the header is read under. For a header taken from the record
// of an earlier run, the checksum recorded with it; empty for an image.
class PackageFileBytes {
  public:
    PackageFileBytes() = default;
    PackageFileBytes(const PackageFileBytes&) = delete;
    PackageFileBytes& operator=(const PackageFileBytes&) = delete;
    ~PackageFileBytes();

    // Holds a duplicate of the open file descriptor `fd`.
    void hold(int fd);
    // Holds no file but the checksum recorded of it (none: no checksum).
    void recorded(std::optional<std::string> sha256) { recorded_ = std::move(sha256); }
    // The SHA-256 of the whole file, as 64 lower-case hexadecimal digits (or the one recorded);
    // null when there is none or the file does not read to its end. The caller frees it.
    char* sha256() const;

  private:
    int fd_ = -1;
    std::optional<std::string> recorded_;
};

// Reads the header of `headerFile` into `*h`, which the caller then owns (release it with
// headerFree). A name ending exactly in ".hdr" is a gzip-compressed header image; any other
// name is a package file read with the transaction set `*ts`, whose signature need not verify.
// Returns HEADER_READ, HEADER_UNREADABLE or HEADER_IMAGE_TOO_LARGE; `*h` is set only on
// HEADER_READ. Takes no lock and reports nothing.
int getHeader(rpmts* ts, const char* headerFile, Header* h);

// getHeader, also telling why a header could not be read: `*reason` (when not null) is the
// reason the RPM library gave (or zlib, or the system for a file that does not open), empty
// when none was given — never an earlier, unrelated system error.
// `*bytes` (when not null) holds the package file when its header reads.
int getHeaderWithReason(rpmts* ts, const char* headerFile, Header* h, std::string* reason,
                        PackageFileBytes* bytes = nullptr);

// ---- Tag values -------------------------------------------------------------------------------
// Every result is a fresh copy the caller owns: strings and integer arrays are released with
// free, string arrays (null after the last entry) with freeargv. A missing tag or a value of
// another type gives the absent result. Strings are valid UTF-8: a header text that is not is
// read as Latin-1 and converted, so that no byte is lost; one that is comes out byte for byte.

// A single string (summaries, descriptions and groups included), or null.
char* headerGetStringEntry(Header h, const int tag);

// A string array with `*count` set to its length, or null with `*count` set to 0.
char** headerGetStringArrayEntry(Header h, const int tag, int* count);

// A single 8-, 16-, 32-bit (zero-extended) or 64-bit value, or -1.
long long headerGetUIntEntry(Header h, const int tag);

// The stored values of an integer array in their stored width, with `*count` set to their
// number; null otherwise. A missing or empty tag leaves `*count` unchanged; a tag of a
// non-integer type sets `*count` and still gives null.
void* headerGetUIntArrayEntry(Header h, const int tag, int* count);

// The values of an integer array converted to 32 or 16 bits, whatever width they are stored in
// (8, 16 and 32 bits zero-extended, wider values cut), so that a reader of that width never reads
// past the copy; `*count` and the absent result as headerGetUIntArrayEntry gives them.
uint_32* headerGetUInt32ArrayEntry(Header h, const int tag, int* count);
std::uint16_t* headerGetUInt16ArrayEntry(Header h, const int tag, int* count);

// Dependency groups: names, sense flags and versions of one kind. The count is the number of
// versions (0 when the package has none of this kind), cut to the length of a shorter name or
// flag list. Return 0.
int getPackageRequires(Header h, char*** requirename, uint_32** requireflags,
                       char*** requireversion, int* requirecount);
int getPackageProvides(Header h, char*** providename, uint_32** provideflags,
                       char*** provideversion, int* providecount);
int getPackageObsoletes(Header h, char*** obsoletename, uint_32** obsoleteflags,
                        char*** obsoleteversion, int* obsoletecount);

// The file list: file i is dirnames[dirindexes[i]] followed by basenames[i]; the index, user,
// group and mode lists that are present have at least `*filenamescount` entries (the number of
// base names, cut to the shortest of them). Returns 0.
int getPackageFiles(Header h, int** dirindexes, char*** dirnames, int* dirnamescount,
                    char*** basenames, int* filenamescount, char*** usernames, char*** groupnames,
                    int_16** fileflags);

// ---- Versions ---------------------------------------------------------------------------------

// 1 when `cmp2` stands to `cmp1` in a relation that `flags` allows (RPMSENSE_LESS,
// RPMSENSE_GREATER, RPMSENSE_EQUAL; other bits are ignored), else 0. Both are
// [epoch:]version[-release] texts; a missing epoch is lower than any present one and a missing
// release matches any release. Holds rpm_mutex while parsing.
unsigned checkVersionWithFlags(const char* cmp1, uint_32 flags, const char* cmp2);

// Writes [epoch:]version[-release] into `s` (`bufsize` bytes), leaving out an epoch of 0 and an
// empty release. Returns `s`.
char* printrpmversion(char* s, int bufsize, long epoch, const char* version, const char* release);

// ---- Copies -----------------------------------------------------------------------------------

// A copy of the first `count` strings of `argv` followed by null (release with freeargv); null
// for a null `argv` or when memory runs out.
char** dupnargv(char* const* argv, int count);

// A malloc'ed copy of `size` bytes at `memp`, or null when memory runs out.
void* memndup(const void* memp, std::size_t size);

// ---- Package directories ----------------------------------------------------------------------

using DirentSelector = int (*)(const struct dirent*);
using DirentComparison = int (*)(const struct dirent**, const struct dirent**);

// Lists the directory `dir` (which ends with "/"), keeping the entries `selector` accepts (all
// when null) and sorting them with `comparison` (directory order when null). Entries whose type
// the directory does not tell, and symbolic links, get it from the file status (links
// followed); a link that leads to no file has the type DT_LNK. On success `*namelist` is a
// malloc'ed array of malloc'ed entries, all owned by the caller, and the result is their number; -1
// when the directory cannot be read or memory runs out, with nothing handed out.
int scansdir(const char* dir, struct dirent*** namelist, DirentSelector selector,
             DirentComparison comparison);

// The directory entry type code (DT_REG, DT_DIR, DT_FIFO, DT_SOCK, DT_CHR, DT_BLK) of `path`,
// following links; DT_UNKNOWN for any other kind or when the status cannot be read.
unsigned char fileStatusType(const char* path);

// Keep regular files whose names contain ".rpm" but not ".src.rpm"; warn about other regular
// files and about links that lead to no file. 1 to keep, 0 to leave out.
int rpmselector(const struct dirent* entry);

// Keep regular files whose names contain ".src.rpm"; warn about other regular files and about
// links that lead to no file.
int sourcerpmselector(const struct dirent* entry);

// Orders package file names (name-version-release.arch.rpm) by name part, with ASCII case
// folded and bytes compared as signed values, shorter name part first; name parts that differ
// only in case by their exact bytes (they are two names). With `checkver` set, equal names are
// ordered as rpm orders builds: version, then release (rpmvercmp), then the architecture and
// extension. Negative, 0 or positive.
int rpmnamecmp(const char* filename1, const char* filename2, int checkver);

// rpmnamecmp of two entries' names with version comparison: the order of every package scan.
int scanrpmnamecmp(const struct dirent** f1, const struct dirent** f2);

// Cuts a source package file name such as foo-bar-1.2-3.src.rpm down to its package name
// (foo-bar) in place. Returns 0, or 1 when the name has a single "-" (left unchanged); a name
// without "-" is left unchanged with 0.
int getPackageNameFromFile(char* name);
