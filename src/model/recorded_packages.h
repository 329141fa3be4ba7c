// What an earlier build of the lists recorded of the package files it read, consulted in place
// of a file that is unchanged since, and what a build of the lists hands out of the headers it
// reads, for the next one to record.
#pragma once

#include <optional>
#include <string>

#include "newest_builds.h"
#include "rpmfunctions.h"

// The package files a writer recorded before, by path.
class RecordedPackages {
  public:
    virtual ~RecordedPackages() = default;

    // The record of `listed` of the directory `dir` (which ends with "/") when its name, size
    // and modification time are the recorded ones; null when it is new or changed.
    virtual const ListedPackageFile* unchanged(const std::string& dir,
                                               const ListedPackageFile& listed) const = 0;

    // The recorded image of the header of the unchanged package file at `path` (see
    // unchanged), as headerExport gave it; null when there is none.
    virtual const std::string* headerImage(const std::string& path) const = 0;

    // A copy of that header (see headerImage); null when there is none. The caller frees it.
    Header header(const std::string& path) const;

    // The recorded SHA-256 of the unchanged package file at `path`; nothing when none was
    // recorded.
    virtual std::optional<std::string> sha256(const std::string& path) const = 0;
};

// Where set, newestBuildGroups and the lists' reading of packages take what it recorded of an
// unchanged file instead of opening the file.
extern const RecordedPackages* recordedPackages;

// Where set, called with each header the lists read for a package they take (of the list
// `arch` of `ct`, -1 for the source list; `path` is its file), read from its file or
// taken from recordedPackages. Called from the threads that build the lists, several at once.
extern void (*packageHeaderRead)(const configTag* ct, int arch, const char* path, Header h);

// Reads the header of the package file `path` (of a list `arch` of `ct`) as
// getHeaderWithReason does (holding the file in `*bytes`, when not null), or takes it and its
// recorded checksum (into `*bytes`) from recordedPackages, and hands it to packageHeaderRead.
int readListedHeader(const configTag* ct, int arch, rpmts* ts, const char* path, Header* h,
                     std::string* reason, PackageFileBytes* bytes = nullptr);
