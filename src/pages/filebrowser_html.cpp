// The file browser as the page: the heading, the breadcrumbs and the table of the directory, each
// provider linked to its package page; or the sentence that the file list or the directory asked
// for is not there.
#include <string>
#include <vector>

#include "database.h"
#include "display.h"
#include "filebrowser_records.h"
#include "links.h"
#include "output.h"
#include "page_frame.h"
#include "request.h"
#include "tarnwick.h"

namespace {

// The heading naming the repository and architecture, then the breadcrumbs: ROOT, then each
// component found, linked to the path up to it.
void printBreadcrumbs(const BrowsePlace& place, const std::vector<std::string>& components) {
    emit("<h2>%s %s (%s)</h2>", tr("Files of"), html(place.repository), html(place.arch));
    emit("[<a %s>%s</a>]",
         browseTarget(LinkStyle::ScriptAddress, place.repository, place.arch, "/"), tr("ROOT"));
    std::string linkpath;
    for (const std::string& component : components) {
        linkpath += "/" + component;
        emit("/<a %s>%s</a>",
             browseTarget(LinkStyle::ScriptAddress, place.repository, place.arch, linkpath),
             html(component));
    }
}

// The link to an entry of the directory shown.
output::Escaped entryLink(const BrowsePlace& place, const DirectoryEntry& entry) {
    return browseTarget(LinkStyle::ScriptAddress, place.repository, place.arch,
                        entryPath(place, entry));
}

} // namespace

void printDirectoryEntry(const BrowsePlace& place, const DirectoryEntry& entry) {
    if (!entry.owned) {
        emit("<tr><td></td><td></td><td></td><td width=50%% style=\"font-family:courier\"><a "
             "%s>%s</a></td><td></td></tr>",
             entryLink(place, entry), html(orNull(entry.name)));
        return;
    }
    char permissions[DB_BUFFER_SIZE];
    expandFileFlags(entry.flags, permissions);
    if (entry.flags & DIRECTORY_BIT)
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "<a %s>%s</a></td>",
            html(orNull(entry.user)), html(orNull(entry.group)), html(permissions),
            entryLink(place, entry), html(orNull(entry.name)));
    else
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "%s</td>",
            html(orNull(entry.user)), html(orNull(entry.group)), html(permissions),
            html(orNull(entry.name)));
    emit("<td nowrap>%s:", tr("Provider(s)"));
    for (const OptionalText& provider : entry.providers)
        emit(" <a %s>%s</a>",
             packageTarget(LinkStyle::OnClick, place.repository, orNull(provider), place.arch),
             html(orNull(provider)));
    emit("</td></tr>");
}

namespace {

// The breadcrumbs and the table of the directory.
void printDirectory(const BrowsePlace& place, const std::vector<std::string>& components,
                    const std::vector<DirectoryEntry>& entries) {
    printBreadcrumbs(place, components);
    emit("<table>");
    for (const DirectoryEntry& entry : entries)
        printDirectoryEntry(place, entry);
    emit("</table>");
}

} // namespace

void printFileBrowserHtml(const Request& request, const DirectoryListing& listing) {
    const PageFrame frame(request);
    const BrowsePlace& place = listing.place;
    if (!listing.found)
        printNotFound(tr("No file list for the architecture"), place.arch,
                      searchFormTarget(LinkStyle::OnClick), tr("Back to the search form"));
    else if (!listing.pathFound)
        printNotFound(tr("No such directory in the file list"), request.query_path,
                      browseTarget(LinkStyle::OnClick, place.repository, place.arch, "/"),
                      tr("Back to the root directory"));
    else
        printDirectory(place, listing.components, listing.entries);
}
