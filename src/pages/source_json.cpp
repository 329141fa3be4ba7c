// The source package page as a JSON document: each section of the page as a member
// (docs/api.md, docs/schemas/source-package.schema.json).
#include <string>

#include "json_members.h"
#include "package_details.h"
#include "package_json.h"
#include "package_records.h"
#include "tarnwick.h"

namespace {

void printHeadJson(JsonObject& page, const SourcePackageDetails& package) {
    page.key("head");
    JsonObject()
        .text("name", package.name)
        .text("summary", package.summary)
        .text("version", package.version)
        .text("release", package.release)
        .text("repository", package.ct->tag)
        .text("group", package.group)
        .text("license", package.license)
        .text("url", package.url)
        .number("size", package.size);
}

void printTextsJson(const std::vector<OptionalText>& texts) {
    JsonArray array;
    for (const OptionalText& text : texts)
        array.text(text);
}

} // namespace

void printSourcePackageJson(const SourcePackagePage& page) {
    if (page.outcome != PageOutcome::Found) {
        failPackageReply(page.outcome);
        return;
    }
    const SourcePackageDetails& package = page.package;
    {
        JsonObject document;
        printHeadJson(document, package);
        document.key("built");
        printBuiltPackagesJson(package.built);
        document.text("description", package.description)
            .text("download",
                  sourceDownloadAddress(package.ct, orNull(package.fileName), orNull(package.name),
                                        orNull(package.version), orNull(package.release)));
        document.key("developer");
        JsonObject().text("maintainer", package.maintainer).number("buildtime", package.buildtime);
        document.key("source_files");
        printTextsJson(package.sourceFiles);
        document.key("patches");
        printTextsJson(package.patches);
        document.key("build_requires");
        printDependenciesJson(package.buildRequirements);
        document.key("changelog");
        printChangelogJson(package.changelog);
    }
    emitJson("\n");
}
