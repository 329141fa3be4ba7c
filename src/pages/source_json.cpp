// The source package page as a JSON document: each section of the page as a member
// (docs/api.md, docs/schemas/source-package.schema.json).
#include <string>

#include "json_members.h"
#include "package_details.h"
#include "package_json.h"
#include "package_records.h"
#include "tarnwick.h"
#include "versions_grid.h"

namespace {

// The array lives until this function returns, so it is gone before the caller names its next
// member. An empty list adds no elements.
void printTextsJson(const std::vector<OptionalText>& texts) {
    JsonArray array;
    for (const OptionalText& text : texts)
        array.text(text);
}

} // namespace

void printSourcePackageJson(const Request&, const SourcePackagePage& page) {
    // Decided before the document object exists, so a failure reply never follows a started
    // document. It also guards package.ct, dereferenced below, which gatherSourcePackage sets only
    // once the source row is found.
    if (page.outcome != PageOutcome::Found) {
        failPackageReply(page.outcome);
        return;
    }
    const SourcePackageDetails& package = page.package;
    {
        // The enclosing block ends the document's lifetime before the final newline is written.
        JsonObject document;
        printHeadJson(document, package.head, nullptr, package.ct->tag);
        // key() only names the member; the call right after it supplies the value, so each such
        // pair must stay together and in this order.
        document.key("built");
        printBuiltPackagesJson(package.built);
        printVersionsGridJson(document, package.versions);
        document.text("description", package.description)
            .text("download", sourceDownloadAddress(
                                  package.ct, orNull(package.fileName), orNull(package.head.name),
                                  orNull(package.head.version), orNull(package.head.release)))
            .text("sha256", package.sha256);
        document.key("developer");
        // This temporary object is destroyed at the end of the statement, before the next key is
        // written.
        JsonObject().text("maintainer", package.maintainer).number("buildtime", package.buildtime);
        document.key("source_files");
        printTextsJson(package.sourceFiles);
        document.key("patches");
        printTextsJson(package.patches);
        document.key("build_requires");
        printRequirementsJson(package.buildRequirements);
        document.key("changelog");
        printChangelogJson(package.changelog);
    }
    emitJson("\n");
}
