// The two steps of building a binary list: listing its directories, which reads of each package
// file only what names its build, and reading the chosen builds in package name order, which
// ties each to its source package. The first needs no source list, so it can run while the
// source list is built.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "headerlist.h"
#include "newest_builds.h"

// One listed directory, the builds of it that are read, and the position of the merge in them.
struct ScanDirectory {
    std::string dir; // ends with "/"
    std::string tag;
    std::vector<BuildGroup> packages;
    std::size_t position = 0;

    // The file of the build read first of the current package; null after the last.
    const char* current() const;
};

// The listed directories of one binary list: its main directory, then up to ten alternate
// directories of the chain in chain order.
struct BinaryListing {
    std::vector<ScanDirectory> scans;
};

// The first step of generateHeaderList: the chain's directories of `arch` (with `incremental`)
// or the repository's own, listed and their builds grouped (newestBuildGroups). None on error.
std::optional<BinaryListing> listBinaryPackages(configTag* ct, int arch, int incremental);

// The second step: builds ct->headerlist[arch] from `listing`, reading its directories in one
// merged pass in package name order, with ct->headersourcelist complete. 0, or 1 on error.
int readBinaryPackages(configTag* ct, int arch, BinaryListing& listing);
