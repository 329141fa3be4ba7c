// The binary package page as HTML in the page frame: head, related packages, description,
// download link, developer details, the dependency lists, who requires and who build-requires
// the package in the selected repositories, and its file list.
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

// `value`, or the placeholder for an absent one (package_details.h).
std::string_view shown(const OptionalText& value) {
    return shownValue(orNull(value));
}

// Head: icon, name and summary, version, home page and size.
void printHead(const BinaryPackageDetails& package) {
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

// The other packages built from the same source, as links within this architecture.
void printRelatedPackages(const BinaryPackageDetails& package) {
    emit("<br>%s:", tr("Related packages"));
    for (const BuiltPackage& other : package.related)
        emit(
            " <a href=#reply onclick='ovelyn_request(\"%s\")'>%s(%s)</a>",
            packageLink(LinkPlace::Script, package.ct->tag, orNull(other.name), other.arch.c_str()),
            html(shown(other.name)), html(other.arch));
}

void printDescription(const BinaryPackageDetails& package) {
    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s"
         "</div><br>",
         htmlBreaks(shown(package.description)));
    const std::string name(shown(package.name));
    printBinaryDownload(package.ct, package.arch.c_str(), orNull(package.fileName), name.c_str(),
                        orNull(package.version), orNull(package.release));
}

// The spec file line: a link when the repository holds "specs/<name>.spec", else plain text.
void printSpecFile(const BinaryPackageDetails& package) {
    const std::string_view name = shown(package.name);
    if (package.specFileOnDisk)
        emit("<br>%s: <a href=\"%s%s/specs/%s.spec\" target=_blank>%s.spec</a>", tr("Specfile"),
             attr(package.ct->showfile_prefix), attr(package.ct->download_dir), attr(name),
             html(name));
    else
        emit("<br>%s: %s.spec", tr("Specfile"), html(name));
}

void printDevelopersDetails(const BinaryPackageDetails& package) {
    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    emit("<br>%s:", tr("Source package"));
    if (package.sourceName)
        emit(" <a href=#reply onclick='ovelyn_request(\"%s\")'>%s</a>",
             sourcePackageLink(LinkPlace::Script, package.ct->tag, orNull(package.sourceName)),
             html(*package.sourceName));
    else
        emit(" %s", html(shownValue(nullptr)));
    printSpecFile(package);
    emit("<br>%s: %s", tr("Maintainer"), html(shown(package.maintainer)));
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"),
         html(package.buildtime ? simpleTimeToHuman(*package.buildtime, &strdate)
                                : shownValue(nullptr)));
}

// Writes `label` and the list's rows; nothing at all, not even the label, when it has no row.
void printDependencyList(output::Text<output::Context::Trusted> label,
                         const std::vector<Dependency>& list) {
    if (list.empty()) return;
    emit("<br><br>%s:", label);
    for (const Dependency& dependency : list) {
        emit(" ");
        printDependency(shown(dependency.name), dependency.flags, orNull(dependency.version));
    }
}

void printDependencyLists(const BinaryPackageDetails& package) {
    printDependencyList(tr("Obsoletes"), package.obsoletes);
    printDependencyList(tr("Provides"), package.provides);
    printDependencyList(tr("Requires"), package.requirements);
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
            emit(" <a href='javascript:ovelyn_request(\"%s\")'>%s</a>",
                 sources ? sourcePackageLink(LinkPlace::Script, tag, name)
                         : packageLink(LinkPlace::Script, tag, name, package.arch.c_str()),
                 html(shown(requiring.name)));
            printRequirement(shown(package.name), requiring);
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
             html(shown(file.owner)), html(shown(file.group)),
             html(expandFileFlags(file.mode, permissions)), html(shown(file.path)));
    emit("</table>");
}

} // namespace

void printBinaryPackageHtml(const Request& request, const BinaryPackagePage& page) {
    if (page.outcome == PageOutcome::Unanswered) return;
    PageFrame frame(request);
    if (page.outcome == PageOutcome::Failed) return;
    if (page.outcome == PageOutcome::NotFound) {
        frame.setTitle(std::string(tr("Package not found").text));
        return;
    }
    const BinaryPackageDetails& package = page.package;
    emit("<hr><br>");
    printTagsLine(package.arch.c_str(), package.ct->tag, orNull(package.group),
                  orNull(package.license));
    printHead(package);
    printRelatedPackages(package);
    printDescription(package);
    printDevelopersDetails(package);
    printDependencyLists(package);
    printRequiredIn(package, package.requiredIn, tr("Required in"), false);
    printRequiredIn(package, package.buildRequiredIn, tr("Build required in"), true);
    printFilesList(package);
    frame.setTitle(std::string(shown(package.name)) + " - " + std::string(shown(package.summary)));
}
