// Pieces the package pages and the search write alike: the placeholder for absent values, the
// home page address, a dependency with its comparison signs, and the download links.
#pragma once

#include <string>
#include <string_view>

struct configTag;

// `value`, or the translated placeholder for a value the databases do not hold (SQL NULL, a
// missing row, an unresolvable path). The text lives until the process ends.
std::string_view shownValue(const char* value);

// Writes a home page address: a link when its scheme is http, https or ftp, else escaped text
// (the placeholder when absent), so that a "javascript:" or "data:" address held in a database
// never becomes a link that runs when clicked.
void printHomepage(const char* url);

// Writes a dependency: its name, then, when `version` is not empty, the comparison signs of
// `flags` and the version.
void printDependency(std::string_view name, int flags, const char* version);

// The download address of a binary package of `arch`: the repository's "RPMS.<arch>/" folder
// and `file`, the package file name the database stores, or (for a database without that
// column, where `file` is null) the name built from the package's name, version, release and
// `arch`. Unescaped.
std::string binaryDownloadAddress(const configTag* ct, const char* arch, const char* file,
                                  const char* name, const char* version, const char* release);

// The download address of a source package: "SRPMS.base/" and the stored `file`, or without one
// the name built from name, version and release. Unescaped.
std::string sourceDownloadAddress(const configTag* ct, const char* file, const char* name,
                                  const char* version, const char* release);

// Writes the download box of a binary package of `arch`: a link to binaryDownloadAddress.
void printBinaryDownload(const configTag* ct, const char* arch, const char* file, const char* name,
                         const char* version, const char* release);

// Writes the download box of a source package: a link to sourceDownloadAddress.
void printSourceDownload(const configTag* ct, const char* file, const char* name,
                         const char* version, const char* release);
