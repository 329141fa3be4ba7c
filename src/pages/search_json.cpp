// The package search as a JSON document: the search, every list with its rows and the number
// shown, the lists missing, the rows shown, whether more may follow or the search was cut
// short, and the paging (docs/api.md).
#include "json_members.h"
#include "package_details.h"
#include "request.h"
#include "search_records.h"
#include "tarnwick.h"

namespace {

// The texts that a row of the package list and one of the source package list share.
template <class Row> void printPackageTexts(JsonObject& object, const Row& row) {
    object.text("name", row.name)
        .text("version", row.version)
        .text("release", row.release)
        .text("summary", row.summary)
        .text("description", row.description)
        .text("group", row.group)
        .text("license", row.license)
        .text("url", row.url);
}

const char* fileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::Directory:
        return "directory";
    case FileKind::Symlink:
        return "symlink";
    case FileKind::File:
        break;
    }
    return "file";
}

void printPackageRows(JsonArray& rows, const ArchResults& list) {
    for (const PackageRow& row : list.packages) {
        JsonObject object = rows.object();
        printPackageTexts(object, row);
        object.text("download", binaryDownloadAddress(list.ct, list.arch, orNull(row.fileName),
                                                      orNull(row.name), orNull(row.version),
                                                      orNull(row.release)));
    }
}

void printCapabilityRows(JsonArray& rows, const ArchResults& list) {
    for (const CapabilityRow& row : list.provides)
        rows.object()
            .text("name", row.name)
            .text("version", row.version)
            .text("release", row.release)
            .text("capability", row.capability);
}

void printFileRows(JsonArray& rows, const std::vector<FileRow>& files) {
    for (const FileRow& row : files)
        rows.object()
            .text("name", row.name)
            .text("version", row.version)
            .text("release", row.release)
            .text("kind", fileKindName(row.kind))
            .text("path", row.path);
}

// The list of a directory that a path search names: as the other lists, with the directory's
// path, and the entries as the file browser's JSON gives them.
void printDirectoryList(JsonArray& lists, const ArchResults& arch) {
    const PathDirectory& directory = *arch.directory;
    JsonObject list = lists.object();
    list.text("list", "directory")
        .text("repository", arch.ct->tag)
        .text("arch", arch.arch)
        .text("path", directory.place.path.empty() ? "/" : directory.place.path)
        .key("rows");
    {
        JsonArray rows;
        for (const DirectoryEntry& entry : directory.entries) {
            JsonObject object = rows.object();
            printEntryJson(object, directory.place, entry);
        }
    }
    list.number("shown", static_cast<long long>(directory.entries.size()));
}

void printSourceRows(JsonArray& rows, const SourceResults& list) {
    for (const SourcePackageRow& row : list.rows) {
        JsonObject object = rows.object();
        printPackageTexts(object, row);
    }
}

// One list's object: its kind, repository and architecture (none for source packages), its
// rows as `printRows` writes them into the array, and the number shown.
template <class PrintRows>
void printList(JsonArray& lists, const char* kind, const configTag* ct, const char* arch,
               std::size_t shown, PrintRows printRows) {
    JsonObject list = lists.object();
    list.text("list", kind).text("repository", ct->tag);
    if (arch) list.text("arch", arch);
    list.key("rows");
    {
        JsonArray rows;
        printRows(rows);
    }
    list.number("shown", static_cast<long long>(shown));
}

void printLists(JsonArray& lists, const SearchResults& results) {
    for (const ArchResults& arch : results.archs) {
        if (!results.pathSearch) {
            printList(lists, "packages", arch.ct, arch.arch, arch.packages.size(),
                      [&](JsonArray& rows) { printPackageRows(rows, arch); });
            printList(lists, "provides", arch.ct, arch.arch, arch.provides.size(),
                      [&](JsonArray& rows) { printCapabilityRows(rows, arch); });
        }
        if (arch.files)
            printList(lists, "files", arch.ct, arch.arch, arch.files->size(),
                      [&](JsonArray& rows) { printFileRows(rows, *arch.files); });
        if (arch.directory) printDirectoryList(lists, arch);
    }
    for (const SourceResults& sources : results.sources)
        printList(lists, "sources", sources.ct, nullptr, sources.rows.size(),
                  [&](JsonArray& rows) { printSourceRows(rows, sources); });
}

// The member "missing": the lists left out, each named as in "lists"; none when every list
// could be read.
void printMissingLists(JsonObject& document, const SearchResults& results) {
    if (results.missing.empty()) return;
    document.key("missing");
    JsonArray missing;
    for (const MissingList& list : results.missing) {
        JsonObject entry = missing.object();
        entry.text("list", list.kind).text("repository", list.ct->tag);
        if (list.arch) entry.text("arch", list.arch);
    }
}

// The member "paging": the page shown and the pages the page links lead to, the shown one among
// them, each with its offset.
void printPaging(JsonObject& document, const Request& request, const PageRange& pages) {
    document.key("paging");
    JsonObject paging;
    paging.number("page", pages.page)
        .number("limit", request.query_limit)
        .number("offset", request.query_offset)
        .key("pages");
    JsonArray linked;
    for (long long j = pages.first; j <= pages.last; ++j)
        linked.object().number("page", j).number("offset", (j - 1) * request.query_limit);
}

} // namespace

void printSearchJson(const Request& request, const SearchResults& results) {
    {
        JsonObject document;
        document.text("query", request.query).key("lists");
        {
            JsonArray lists;
            printLists(lists, results);
        }
        printMissingLists(document, results);
        document.number("shown", results.shown)
            .boolean("more", results.more)
            .boolean("cut_short", results.cutShort);
        printPaging(document, request, results.pages);
    }
    emitJson("\n");
}
