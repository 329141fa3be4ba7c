// The source package page as HTML in the page frame: head, built packages, description,
// download link, developer details, source files, patches, build requirements and changelog.
#include <string>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "package_records.h"
#include "page_frame.h"
#include "tarnwick.h"

namespace {

std::string_view shown(const OptionalText& value) {
    return shownValue(orNull(value));
}

// Head: icon, name and summary, version, home page and size.
void printHead(const SourcePackageDetails& package) {
    char icon[DB_BUFFER_SIZE];
    get_favicon_from_url(orNull(package.url), icon, sizeof icon);
    sizeString strsize;
    humanSize(package.size, &strsize);
    emit("<br><br><h1><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;%s - "
         "%s</h1>%s: %s-%s<br>URL: ",
         attr(icon), html(shown(package.name)), html(shown(package.summary)), tr("Version"),
         html(shown(package.version)), html(shown(package.release)));
    printHomepage(orNull(package.url));
    emit("<br>%s: %s", tr("Size"), html(strsize));
}

void printBuiltPackages(const SourcePackageDetails& package) {
    emit("<br>%s:", tr("Built packages"));
    for (const BuiltPackage& built : package.built)
        emit(
            " <a href=#reply onclick='ovelyn_request(\"%s\")'>%s(%s)</a>",
            packageLink(LinkPlace::Script, package.ct->tag, orNull(built.name), built.arch.c_str()),
            html(shown(built.name)), html(built.arch));
}

void printDescription(const SourcePackageDetails& package) {
    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s"
         "</div><br>",
         htmlBreaks(shown(package.description)));
    printSourceDownload(package.ct, orNull(package.fileName), orNull(package.name),
                        orNull(package.version), orNull(package.release));
}

void printDevelopersDetails(const SourcePackageDetails& package) {
    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    emit("<br>%s: %s", tr("Maintainer"), html(shown(package.maintainer)));
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"), html(simpleTimeToHuman(package.buildtime, &strdate)));
}

// Writes `label` and one " <value>" per value; the label also when the list is empty.
void printTextList(output::Text<output::Context::Trusted> label,
                   const std::vector<OptionalText>& values) {
    emit("<br><br>%s:", label);
    for (const OptionalText& value : values)
        emit(" %s", html(shown(value)));
}

void printBuildRequirements(const SourcePackageDetails& package) {
    emit("<br><br>%s:", tr("Build requirements"));
    for (const Dependency& requirement : package.buildRequirements) {
        emit(" ");
        printDependency(shown(requirement.name), requirement.flags, orNull(requirement.version));
    }
}

void printChangelog(const SourcePackageDetails& package) {
    emit("<br><br>%s:<br>", tr("Changelog"));
    humanDate strdate;
    for (const ChangelogEntry& entry : package.changelog)
        emit("%s - %s (%s)<br><pre>%s</pre>", html(simpleTimeToHuman(entry.time, &strdate)),
             html(shown(entry.author)), html(shown(entry.release)), html(shown(entry.text)));
}

} // namespace

void printSourcePackageHtml(const Request& request, const SourcePackagePage& page) {
    if (page.outcome == PageOutcome::Unanswered) return;
    PageFrame frame(request);
    if (page.outcome == PageOutcome::Failed) return;
    if (page.outcome == PageOutcome::NotFound) {
        frame.setTitle(std::string(tr("Package not found").text));
        return;
    }
    const SourcePackageDetails& package = page.package;
    emit("<hr><br>");
    printTagsLine(nullptr, package.ct->tag, orNull(package.group), orNull(package.license));
    printHead(package);
    printBuiltPackages(package);
    printDescription(package);
    printDevelopersDetails(package);
    printTextList(tr("Source files"), package.sourceFiles);
    printTextList(tr("Patches"), package.patches);
    printBuildRequirements(package);
    printChangelog(package);
    frame.setTitle(std::string(shown(package.name)) + " - " + std::string(shown(package.summary)));
}
