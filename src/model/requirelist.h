// Lists of required binary packages, sorted by package name without duplicates, and their
// closure over the requirements of the packages they hold.
#pragma once

#include <cstdio>

struct headerList;

struct requireList {
    headerList* header;
    requireList* next;
};

// Merges the packages of `insert` missing from `base` into it at their sorted places (new
// entries); `insert` is not changed. Returns the head of the merged list.
requireList* mergeRequireLists(requireList* base, requireList* insert);

// Closes the package's requirelist over the requirelists of the packages it holds; a package met
// again while its own closure is in progress contributes what it has so far. Returns the list.
requireList* recurseRequireList(headerList* headerlist);

// Writes each package name followed by a blank. Returns 0.
int printRequireList(FILE* f, const requireList* requirelist);
