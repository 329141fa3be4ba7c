// The binary package page as HTML in the page frame: head, related packages, the versions grid,
// description, download link, developer details, the dependency lists (provided capabilities
// linked to their search, requirements to their providers), who requires and who build-requires
// the package in the selected repositories, and its file list.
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

void printDescriptionAndDownload(const BinaryPackageDetails& package) {
    printDescription(package.description);
    const std::string name(shownValue(package.head.name));
    printBinaryDownload(package.ct, package.arch.c_str(), orNull(package.fileName), name.c_str(),
                        orNull(package.head.version), orNull(package.head.release));
    printChecksum(package.sha256);
}

// The spec file line: a link when the repository holds "specs/<name>.spec", else plain text.
void printSpecFile(const BinaryPackageDetails& package) {
    const std::string_view name = shownValue(package.head.name);
    if (package.specFileOnDisk)
        emit("<br>%s: <a href=\"%s\" target=_blank>%s.spec</a>", tr("Specfile"),
             attr(specFileAddress(package.ct, name)), html(name));
    else
        emit("<br>%s: %s.spec", tr("Specfile"), html(name));
}

void printDevelopersDetails(const BinaryPackageDetails& package) {
    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    emit("<br>%s:", tr("Source package"));
    if (package.sourceName)
        emit(" <a %s>%s</a>",
             sourcePackageTarget(LinkStyle::OnClick, package.ct->tag, orNull(package.sourceName)),
             html(*package.sourceName));
    else
        emit(" %s", html(shownValue(nullptr)));
    printSpecFile(package);
    printMaintainer(package.maintainer);
    printBugReport(package.ct, package.head.name);
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"),
         html(package.buildtime ? simpleTimeToHuman(*package.buildtime, &strdate)
                                : shownValue(nullptr)));
}

void printObsolete(const Dependency& dependency) {
    printDependency(shownValue(dependency.name), dependency.flags, orNull(dependency.version));
}

// Writes `label` and the list's rows, each with `printRow`; nothing at all, not even the label,
// when it has no row.
template <class Row>
void printDependencyList(output::Text<output::Context::Trusted> label, const std::vector<Row>& list,
                         void (*printRow)(const Row&)) {
    if (list.empty()) return;
    emit("<br><br>%s:", label);
    for (const Row& row : list) {
        emit(" ");
        printRow(row);
    }
}

void printDependencyLists(const BinaryPackageDetails& package) {
    printDependencyList(tr("Obsoletes"), package.obsoletes, printObsolete);
    printDependencyList(tr("Provides"), package.provides, printProvidedCapability);
    printDependencyList(tr("Requires"), package.requirements, printLinkedRequirement);
}

// "(requires <package><signs><version>)" after a requiring package's link, when the requirement
// names a version.
void printRequirement(std::string_view packageName, const Dependency& requirement) {
    if (!requirement.hasVersion()) return;
    emit("(%s ", tr("requires"));
    printDependency(packageName, requirement.flags, orNull(requirement.version));
    emit(")");
}

// Who depends on the package in each selected repository: a label, then a link to each
// depending package with its requirement.
void printRequiredIn(const BinaryPackageDetails& package, const std::vector<RequiredIn>& lists,
                     output::Text<output::Context::Trusted> label, bool sources) {
    for (const RequiredIn& list : lists) {
        emit("<br><br>%s %s %s:", label, html(list.repository), tr("by"));
        for (const Dependency& requiring : list.packages) {
            const char* tag = list.repository.c_str();
            const char* name = orNull(requiring.name);
            emit(" <a %s>%s</a>",
                 sources ? sourcePackageTarget(LinkStyle::ScriptAddress, tag, name)
                         : packageTarget(LinkStyle::ScriptAddress, tag, name, package.arch.c_str()),
                 html(shownValue(requiring.name)));
            printRequirement(shownValue(package.head.name), requiring);
        }
    }
}

// The files the package ships, with owner, group, permissions and full path; left out when the
// file list could not be read.
void printFilesList(const BinaryPackageDetails& package) {
    if (!package.files) return;
    emit("<br><br>%s:<br><table>", tr("Files list"));
    char permissions[DB_BUFFER_SIZE];
    for (const PackageFile& file : *package.files)
        emit("<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s"
             "</td><td style=\"font-family:courier\">%s</td><td>%s</td></tr>",
             html(shownValue(file.owner)), html(shownValue(file.group)),
             html(expandFileFlags(file.mode, permissions)), html(shownValue(file.path)));
    emit("</table>");
}

} // namespace

void printBinaryPackageHtml(const Request& request, const BinaryPackagePage& page) {
    const BinaryPackageDetails& package = page.package;
    printPackageInFrame(request, page.outcome, package.head, [&] {
        printPackageHead(package.arch.c_str(), package.ct->tag, package.head);
        printBuiltPackages(tr("Related packages"), package.ct->tag, package.related);
        printVersionsGridHtml(package.versions);
        printDescriptionAndDownload(package);
        printDevelopersDetails(package);
        printDependencyLists(package);
        printRequiredIn(package, package.requiredIn, tr("Required in"), false);
        printRequiredIn(package, package.buildRequiredIn, tr("Build required in"), true);
        printFilesList(package);
    });
}
