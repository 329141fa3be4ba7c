// The source package page as HTML in the page frame: head, built packages, the versions grid,
// description, download link, developer details, source files, patches, build requirements
// (linked to their providers) and changelog.
#include <string>

#include "database.h"
#include "dependency_links.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "package_records.h"
#include "tarnwick.h"
#include "versions_grid.h"

namespace {

void printDescriptionAndDownload(const SourcePackageDetails& package) {
    printDescription(package.description);
    printSourceDownload(package.ct, orNull(package.fileName), orNull(package.head.name),
                        orNull(package.head.version), orNull(package.head.release));
    printChecksum(package.sha256);
}

void printDevelopersDetails(const SourcePackageDetails& package) {
    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    printMaintainer(package.maintainer);
    printBugReport(package.ct, package.head.name);
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"), html(simpleTimeToHuman(package.buildtime, &strdate)));
}

// Writes `label` and one " <value>" per value; the label also when the list is empty.
void printTextList(output::Text<output::Context::Trusted> label,
                   const std::vector<OptionalText>& values) {
    emit("<br><br>%s:", label);
    for (const OptionalText& value : values)
        emit(" %s", html(shownValue(value)));
}

void printBuildRequirements(const SourcePackageDetails& package) {
    emit("<br><br>%s:", tr("Build requirements"));
    for (const Requirement& requirement : package.buildRequirements) {
        emit(" ");
        printLinkedRequirement(requirement);
    }
}

// Each entry's date, author and release; an entry whose name line names no release shows none.
void printChangelog(const SourcePackageDetails& package) {
    emit("<br><br>%s:<br>", tr("Changelog"));
    humanDate strdate;
    for (const ChangelogEntry& entry : package.changelog) {
        emit("%s - %s", html(simpleTimeToHuman(entry.time, &strdate)),
             html(shownValue(entry.author)));
        if (entry.release && !entry.release->empty()) emit(" (%s)", html(*entry.release));
        emit("<br><pre>%s</pre>", html(shownValue(entry.text)));
    }
}

} // namespace

void printSourcePackageHtml(const Request& request, const SourcePackagePage& page) {
    const SourcePackageDetails& package = page.package;
    printPackageInFrame(request, page.outcome, package.head, [&] {
        printPackageHead(nullptr, package.ct->tag, package.head);
        printBuiltPackages(tr("Built packages"), package.ct->tag, package.built);
        printVersionsGridHtml(package.versions);
        printDescriptionAndDownload(package);
        printDevelopersDetails(package);
        printTextList(tr("Source files"), package.sourceFiles);
        printTextList(tr("Patches"), package.patches);
        printBuildRequirements(package);
        printChangelog(package);
    });
}
