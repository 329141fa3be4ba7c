// The package search as the page: the rows of every list, the lists left out, the note that
// the search was cut short, then after the page element the status line with the page links
// and the title.
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "page_frame.h"
#include "read_failures.h"
#include "request.h"
#include "search_records.h"
#include "tarnwick.h"

namespace {

constexpr int TEXT_BUFFER_SIZE = 4096; // favicon addresses

// The head of a package row taken from its source package: the tag boxes and the project's
// favicon.
void printSourceHead(const Request& request, const ArchResults& list, const PackageRow& row) {
    char favicon[TEXT_BUFFER_SIZE];
    get_favicon_from_url(orNull(row.url), favicon, sizeof favicon);
    if (request.query_compact)
        emit("<div class=\"ovelyncompact\" style='position:relative'>");
    else
        emit("<div style='position:relative'><hr><br>");
    printTagsLine(list.arch, list.ct->tag, orNull(row.group), orNull(row.license));
    emit("<br><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;",
         attr(favicon));
}

void printPackageRow(const Request& request, const ArchResults& list, const PackageRow& row) {
    if (list.sourceHeads) printSourceHead(request, list, row);
    const configTag* ct = list.ct;
    const char* name = orNull(row.name);
    if (request.query_compact) {
        emit("<b><a %s>%s</a></b> %s-%s - %s<br>",
             packageTarget(LinkStyle::Window, ct->tag, name, list.arch), html(name),
             html(orNull(row.version)), html(orNull(row.release)), html(orNull(row.summary)));
        return;
    }
    emit("<b>%s</b> %s-%s<br>%s", html(name), html(orNull(row.version)), html(orNull(row.release)),
         html(orNull(row.summary)));
    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>"
         "%s</div>",
         html(orNull(row.description)));
    printBinaryDownload(ct, list.arch, orNull(row.fileName), name, orNull(row.version),
                        orNull(row.release));
    emit("&nbsp;<div style='display:inline;background-color:lightblue;font-weight:strong'>"
         "&nbsp;<a %s style=\"color:black\">%s</a>&nbsp;</div>",
         packageTarget(LinkStyle::OnClick, ct->tag, name, list.arch), tr("Details"));
    emit("</div><br>");
}

void printCapabilityRow(const Request& request, const ArchResults& list, const CapabilityRow& row) {
    const configTag* ct = list.ct;
    const char* name = orNull(row.name);
    if (request.query_compact)
        emit("<a %s>%s</a> (%s-%s) %s %s<br>",
             packageTarget(LinkStyle::Window, ct->tag, name, list.arch), html(name),
             html(orNull(row.version)), html(orNull(row.release)), tr("provides"),
             html(orNull(row.capability)));
    else
        emit("<a %s style=\"color:black;background-color:lightblue\">%s</a> (%s-%s) %s %s<br>",
             packageTarget(LinkStyle::OnClick, ct->tag, name, list.arch), html(name),
             html(orNull(row.version)), html(orNull(row.release)), tr("provides"),
             html(orNull(row.capability)));
}

// The file kind with the blanks around it.
void printFileKind(FileKind kind) {
    switch (kind) {
    case FileKind::Directory:
        emit(" %s ", tr("provides directory"));
        break;
    case FileKind::Symlink:
        emit(" %s ", tr("provides symbolic link"));
        break;
    case FileKind::File:
        emit(" %s ", tr("provides file"));
        break;
    }
}

void printFileRow(const ArchResults& list, const FileRow& row) {
    const char* name = orNull(row.name);
    emit("<a %s style=\"color:black;background-color:lightblue\">%s</a> (%s-%s)",
         packageTarget(LinkStyle::OnClick, list.ct->tag, name, list.arch), html(name),
         html(orNull(row.version)), html(orNull(row.release)));
    printFileKind(row.kind);
    if (row.path)
        emit("%s<br>", html(row.path->c_str()));
    else
        emit("%s<br>", tr("(path unknown)"));
}

// The directory a path search names: its path as a link to it in the file browser, then one
// page of its entries as the browser shows them.
void printPathDirectory(const PathDirectory& directory) {
    const BrowsePlace& place = directory.place;
    const std::string shown = place.path.empty() ? "/" : place.path;
    emit("<p><b>%s</b> <a %s>%s</a></p><table>", tr("Directory"),
         browseTarget(LinkStyle::ScriptAddress, place.repository, place.arch, shown), html(shown));
    for (const DirectoryEntry& entry : directory.entries)
        printDirectoryEntry(place, entry);
    emit("</table>");
}

// The package rows, then the section that the capability rows, the file rows and the directory
// of a path search share: its head before its first row, its end after the last; none without
// such rows.
void printArchitecture(const Request& request, const ArchResults& list) {
    for (const PackageRow& row : list.packages)
        printPackageRow(request, list, row);
    const bool hasFiles = list.files && !list.files->empty();
    if (list.provides.empty() && !hasFiles && !list.directory) return;
    emit("<div style='position:relative'><hr><b>%s %s %s %s:</b><br>",
         list.packages.empty() ? tr("Results in") : tr("Other results in "), html(list.ct->tag),
         tr("for arch "), html(list.arch));
    for (const CapabilityRow& row : list.provides)
        printCapabilityRow(request, list, row);
    if (list.files)
        for (const FileRow& row : *list.files)
            printFileRow(list, row);
    if (list.directory) printPathDirectory(*list.directory);
    emit("</div><hr>");
}

void printSourceRow(const Request& request, const configTag* ct, const SourcePackageRow& row) {
    char favicon[TEXT_BUFFER_SIZE];
    get_favicon_from_url(orNull(row.url), favicon, sizeof favicon);
    if (!request.query_compact) emit("<hr><br>");
    printTagsLine(nullptr, ct->tag, orNull(row.group), orNull(row.license));
    emit("<br><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;",
         attr(favicon));
    const char* name = orNull(row.name);
    if (request.query_compact) {
        emit("<b><a %s>%s</a></b> %s-%s - %s<br>",
             sourcePackageTarget(LinkStyle::Window, ct->tag, name), html(name),
             html(orNull(row.version)), html(orNull(row.release)), html(orNull(row.summary)));
        return;
    }
    emit("<b>%s</b> %s-%s<br>%s<br><br>", html(name), html(orNull(row.version)),
         html(orNull(row.release)), html(orNull(row.summary)));
    emit("<div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s</div>",
         html(orNull(row.description)));
    emit("<div style='display:inline;background-color:lightblue;font-weight:strong'>&nbsp;<a "
         "%s style=\"color:black\">%s</a>&nbsp;</div>",
         sourcePackageTarget(LinkStyle::OnClick, ct->tag, name), tr("Details"));
}

// The label of a missing list on the page.
output::Text<output::Context::Trusted> missingListLabel(const MissingList& list) {
    const std::string_view kind = list.kind;
    if (kind == "packages") return tr("packages");
    if (kind == "provides") return tr("capabilities");
    if (kind == "files") return tr("files");
    return tr("source packages");
}

// The line that names the lists left out, each as repository, architecture and kind; none when
// every list could be read.
void printMissingLists(const SearchResults& results) {
    if (results.missing.empty()) return;
    emit("<p>%s", tr("Not searched, as their databases cannot be read just now:"));
    const char* separator = " ";
    for (const MissingList& list : results.missing) {
        emit("%s%s ", trusted(separator), html(list.ct->tag));
        if (list.arch) emit("%s ", html(list.arch));
        emit("%s", missingListLabel(list));
        separator = ", ";
    }
    emit("</p>");
}

void printStatusLine(const SearchResults& results) {
    if (results.more || results.pages.page > 1)
        emit("%d %s.", results.shown, tr("result(s) shown"));
    else
        emit("%d %s.", results.shown, tr("result(s) found"));
}

void printPageLinks(const Request& request, const PageRange& pages) {
    if (pages.first > pages.last) return;
    const int limit = request.query_limit;
    emit("&nbsp;[&nbsp;");
    for (long long j = pages.first; j <= pages.last; ++j) {
        if (j == pages.page) {
            emit("%d&nbsp", j);
            continue;
        }
        emit("<a %s>",
             searchPageTarget(LinkStyle::OnClick, request.query_next, limit, (j - 1) * limit));
        emit("%d</a>&nbsp", j);
    }
    emit("]");
}

} // namespace

void printSearchHtml(const Request& request, const SearchResults& results) {
    {
        const PageFrame frame(request);
        for (const ArchResults& list : results.archs)
            printArchitecture(request, list);
        for (const SourceResults& list : results.sources)
            for (const SourcePackageRow& row : list.rows)
                printSourceRow(request, list.ct, row);
        printMissingLists(results);
        // The lists end where the budget ran out (or never began, for a text beyond the limits).
        if (results.cutShort)
            emit("<p>%s</p>", tr("The search was cut short: it would take too long. A more precise "
                                 "search text helps."));

        emit("<hr>");
    } // the page element ends before the status line
    // A page that could not be read whole has no rows to count and no pages to link to.
    const bool readWhole = !databaseReadFailed();
    if (!request.reply_plain) emit("<querystatus><![CDATA[");
    if (readWhole) printStatusLine(results);
    if (!request.reply_plain) {
        if (readWhole) printPageLinks(request, results.pages);
        emit("]]></querystatus>");
        emit("<title><![CDATA[%s '%s' :: %s]]></title>", tr("Search results for"),
             html(request.query), html(firstconfigtag->configdefaults->distribution_name));
    }
}
