// The binary and source package pages as records: every section of a page gathered once from
// the databases, then printed by each of its replies (HTML in the page frame, JSON).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record_text.h"
#include "versions_grid.h"

struct configTag;
struct Request;

// A dependency as the page lists it: the capability and, when a version is given, the
// comparison of the dependency sense (its flags) with it.
struct Dependency {
    OptionalText name;
    int flags = 0;
    OptionalText version;

    bool hasVersion() const { return version && !version->empty(); }
};

// The package that provides a requirement: the first providing it in the first of the page's
// repository and its parents that has one.
struct DependencyProvider {
    std::string name;
    std::string repository;
    std::string arch;
    int more = 0; // the other packages of that repository and architecture providing it
};

// A requirement of the page's package (binary: requires; source: build requirements) and its
// provider, absent when none of those repositories provides it.
struct Requirement {
    Dependency dependency;
    std::optional<DependencyProvider> provider;
};

// One changelog entry as the databases hold it.
struct ChangelogEntry {
    long long time = 0;
    OptionalText author;
    OptionalText release;
    OptionalText text;
};

// A package built from the same source (binary page: the other ones of its architecture;
// source page: every one, per architecture).
struct BuiltPackage {
    OptionalText name;
    std::string arch;
};

// The packages of one selected repository that require the package (binary packages) or
// build-require it (source packages), each with the requirement's version comparison.
struct RequiredIn {
    std::string repository;
    std::vector<Dependency> packages; // name: the depending package
};

// A file the package ships.
struct PackageFile {
    OptionalText owner;
    OptionalText group;
    long long mode = 0; // the mode word: type and permission bits
    OptionalText path;  // absent when the path does not resolve
};

// The head of a package page: the tag boxes and the lines under the title.
struct PackageHead {
    OptionalText name;
    OptionalText summary;
    OptionalText version;
    OptionalText release;
    OptionalText group;
    OptionalText license;
    OptionalText url; // the home page
    long long size = 0;
};

// How far a page got: Found pages have every section; NotFound ones name no package; Failed
// ones stopped after a diagnostic, within the page frame; Unanswered ones write nothing at all.
enum class PageOutcome { Found, NotFound, Failed, Unanswered };

struct BinaryPackageDetails {
    const configTag* ct = nullptr;
    std::string arch;
    PackageHead head; // from the package's row, licence and home page from its source's
    std::vector<BuiltPackage> related;
    VersionsGrid versions;
    OptionalText description;
    OptionalText fileName; // the package file; absent for databases without the column
    OptionalText sha256;   // the package file's checksum; absent likewise, or when not recorded
    // Developer details.
    OptionalText sourceName;
    bool specFileOnDisk = false;
    OptionalText maintainer;
    std::optional<long long> buildtime; // absent without the source package's row
    std::vector<Dependency> obsoletes;
    std::vector<Dependency> provides;
    std::vector<Requirement> requirements;
    std::vector<RequiredIn> requiredIn;      // selected repositories with at least one package
    std::vector<RequiredIn> buildRequiredIn; // likewise, source packages
    std::optional<std::vector<PackageFile>> files; // absent when the file list does not open
};

struct BinaryPackagePage {
    PageOutcome outcome = PageOutcome::Unanswered;
    BinaryPackageDetails package;
};

struct SourcePackageDetails {
    const configTag* ct = nullptr;
    PackageHead head;
    std::vector<BuiltPackage> built; // per architecture in configuration order
    VersionsGrid versions;
    OptionalText description;
    OptionalText fileName;
    OptionalText sha256;
    OptionalText maintainer;
    long long buildtime = 0;
    std::vector<OptionalText> sourceFiles;
    std::vector<OptionalText> patches;
    std::vector<Requirement> buildRequirements;
    std::vector<ChangelogEntry> changelog; // in the order the database returns them
};

struct SourcePackagePage {
    PageOutcome outcome = PageOutcome::Unanswered;
    SourcePackageDetails package;
};

// The replies of the pages: HTML in the page frame, or JSON (a page that found nothing to show
// fails the reply with 404 and a reason).
void printBinaryPackageHtml(const Request& request, const BinaryPackagePage& page);
void printBinaryPackageJson(const Request& request, const BinaryPackagePage& page);
void printSourcePackageHtml(const Request& request, const SourcePackagePage& page);
void printSourcePackageJson(const Request& request, const SourcePackagePage& page);
