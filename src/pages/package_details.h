// Pieces the package pages and the search write alike: the placeholder for absent values, the
// home page address, a dependency with its comparison signs, and the download links.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "package_records.h"
#include "page_frame.h"
#include "record_text.h"

struct configTag;
struct PackageHead;
struct BuiltPackage;

// `value`, or the translated placeholder for a value the databases do not hold (SQL NULL, a
// missing row, an unresolvable path). The text lives until the process ends.
std::string_view shownValue(const char* value);
std::string_view shownValue(const OptionalText& value);

// Writes the head of a package page: "<hr><br>", the tag boxes (`arch` null for a source
// package), then the icon, name and summary, version, home page and size.
void printPackageHead(const char* arch, const char* tag, const PackageHead& head);

// Writes `label` and a link to each package's page within its architecture, "<name>(<arch>)".
void printBuiltPackages(output::Text<output::Context::Trusted> label, const char* tag,
                        const std::vector<BuiltPackage>& packages);

// Writes the description as the page shows it, in italics with its line breaks.
void printDescription(const OptionalText& description);

// "<name> - <summary>", the title of a package page.
std::string packageTitle(const PackageHead& head);

// "Package not found", translated.
std::string packageNotFoundTitle();

// A package page in its frame, by how far gathering it got: nothing at all when Unanswered; the
// empty frame when Failed; "Package not found" as the title when NotFound; else the sections
// `printSections` writes, with the package's title.
template <class Sections>
void printPackageInFrame(const Request& request, PageOutcome outcome, const PackageHead& head,
                         Sections printSections) {
    if (outcome == PageOutcome::Unanswered) return;
    PageFrame frame(request);
    if (outcome == PageOutcome::Failed) return;
    if (outcome == PageOutcome::NotFound) {
        frame.setTitle(packageNotFoundTitle());
        return;
    }
    printSections();
    frame.setTitle(packageTitle(head));
}

// Writes a home page address: a link when its scheme is http, https or ftp, else escaped text
// (the placeholder when absent), so that a "javascript:" or "data:" address held in a database
// never becomes a link that runs when clicked.
void printHomepage(const char* url);

// Writes a dependency: its name, then, when `version` is not empty, the comparison signs of
// `flags` and the version.
void printDependency(std::string_view name, int flags, const char* version);

// Writes the comparison signs of `flags` and the version, when `version` is not empty.
void printComparison(int flags, const char* version);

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

// The address of the spec file of package `name`:
// "<showfile_prefix><download_dir>/specs/<name>.spec". Unescaped.
std::string specFileAddress(const configTag* ct, std::string_view name);

// Writes the download box of a binary package of `arch`: a link to binaryDownloadAddress.
void printBinaryDownload(const configTag* ct, const char* arch, const char* file, const char* name,
                         const char* version, const char* release);

// Writes the download box of a source package: a link to sourceDownloadAddress.
void printSourceDownload(const configTag* ct, const char* file, const char* name,
                         const char* version, const char* release);

// Writes the maintainer line: the name as a link to the search for the maintainer's source
// packages, or the placeholder of an absent value.
void printMaintainer(const OptionalText& maintainer);

// The address of the site's bug tracker for package `name`: BUG_TRACKER_URL with every "%s"
// replaced by the name, percent-encoded; absent when the setting is not given. Unescaped.
std::optional<std::string> bugReportAddress(const configTag* ct, const OptionalText& name);

// Writes "Report a bug" linked to bugReportAddress; nothing without the setting.
void printBugReport(const configTag* ct, const OptionalText& name);

// Writes the checksum of a package file after its download box, in a smaller type, the digest
// selectable at one click; nothing when the database holds none.
void printChecksum(const OptionalText& sha256);
