// The parts of the package records that the JSON replies of the package pages and of the latest
// builds write alike.
#pragma once

#include <vector>

#include "package_records.h"

class JsonObject;

// The member "head": name, summary, version, release, the architecture (binary packages only:
// `arch` not null), the repository, group, licence, home page and size.
void printHeadJson(JsonObject& page, const PackageHead& head, const char* arch, const char* tag);

// [{"name", "sign", "version"}]: the comparison signs of the flags and the version, both empty
// when the dependency names no version (the page then shows the bare name).
void printDependenciesJson(const std::vector<Dependency>& dependencies);

// [{"name", "sign", "version", "provider"}]: the dependencies with their providers, each
// {"name", "repository", "arch", "more"} or null.
void printRequirementsJson(const std::vector<Requirement>& requirements);

// [{"time", "author", "release", "text"}], times in seconds since the Unix epoch.
void printChangelogJson(const std::vector<ChangelogEntry>& entries);

// [{"name", "arch"}].
void printBuiltPackagesJson(const std::vector<BuiltPackage>& packages);

// [{"repository", "packages": [dependency]}]: the depending packages of each repository.
void printRequiredInJson(const std::vector<RequiredIn>& lists);

// The reply of a page that found nothing to show: 404 with the reason for `outcome`.
void failPackageReply(PageOutcome outcome);
