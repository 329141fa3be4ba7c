// The binary package page as a JSON document: each section of the page as a member (docs/api.md,
// docs/schemas/package.schema.json).
#include <string>

#include "display.h"
#include "json_members.h"
#include "package_details.h"
#include "package_json.h"
#include "package_records.h"
#include "tarnwick.h"
#include "versions_grid.h"

namespace {

void printDownloadJson(JsonObject& page, const BinaryPackageDetails& package) {
    // The copy gives the name a terminated buffer for c_str() below. A missing name goes in as the
    // text shownValue supplies, while a missing file name, version or release is passed as null.
    const std::string name(shownValue(orNull(package.head.name)));
    page.text("download",
              binaryDownloadAddress(package.ct, package.arch.c_str(), orNull(package.fileName),
                                    name.c_str(), orNull(package.head.version),
                                    orNull(package.head.release)))
        .text("sha256", package.sha256);
}

// The spec file's address when the repository holds it, else null.
OptionalText heldSpecFile(const BinaryPackageDetails& package) {
    if (!package.specFileOnDisk) return std::nullopt;
    return specFileAddress(package.ct, shownValue(package.head.name));
}

// Source package, maintainer and build time come from the source package's row and are all unset
// when it was not found; the spec file depends only on the file on disk.
void printDevelopersJson(JsonObject& page, const BinaryPackageDetails& package) {
    page.key("developer");
    JsonObject()
        .text("source_package", package.sourceName)
        .text("spec_file", heldSpecFile(package))
        .text("maintainer", package.maintainer)
        .number("buildtime", package.buildtime);
}

void printFilesJson(JsonObject& page, const BinaryPackageDetails& package) {
    page.key("files");
    // Null means the file-list database did not open; a package without file rows gives an empty
    // array instead.
    if (!package.files) {
        emitJson("null");
        return;
    }
    JsonArray array;
    // One buffer serves the whole list, so its text holds only until the next file's call
    // overwrites it.
    char permissions[16];
    for (const PackageFile& file : *package.files) {
        array.next();
        JsonObject()
            .text("owner", file.owner)
            .text("group", file.group)
            .number("mode", file.mode)
            .text("permissions", expandFileFlags(file.mode, permissions))
            .text("path", file.path);
    }
}

} // namespace

void printBinaryPackageJson(const Request&, const BinaryPackagePage& page) {
    // This test must come before any use of the package: when gathering stops early, package.ct
    // has not been set, and no part of the document may precede the failure reply.
    if (page.outcome != PageOutcome::Found) {
        failPackageReply(page.outcome);
        return;
    }
    const BinaryPackageDetails& package = page.package;
    {
        // The block ends the document object's lifetime before the final newline is written.
        JsonObject document;
        printHeadJson(document, package.head, package.arch.c_str(), package.ct->tag);
        // Each bare key must be followed directly by the call that writes its value.
        document.key("related");
        printBuiltPackagesJson(package.related);
        printVersionsGridJson(document, package.versions);
        document.text("description", package.description);
        printDownloadJson(document, package);
        printDevelopersJson(document, package);
        document.key("obsoletes");
        printDependenciesJson(package.obsoletes);
        document.key("provides");
        printDependenciesJson(package.provides);
        document.key("requires");
        printRequirementsJson(package.requirements);
        document.key("required_by");
        // Selected repositories without a dependent package have no entry in this list.
        printRequiredInJson(package.requiredIn);
        document.key("build_required_by");
        printRequiredInJson(package.buildRequiredIn);
        printFilesJson(document, package);
    }
    emitJson("\n");
}
