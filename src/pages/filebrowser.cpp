// The file browser: one directory of one repository's file tree for one architecture, under
// breadcrumbs that link back up the path; each entry with owner, group, permissions, its name
// (a link for directories) and the packages that provide it. The search form follows it.
// This file gathers the directory (filebrowser_records.h); filebrowser_html.cpp prints it as the
// page, filebrowser_json.cpp as JSON ("format=json", docs/api.md).
// Request keys read: "repository" (resolved by the entry), "arch" (the first of ARCHS when not
// given), "path", the reply mode ("replyplain", "replytag") and "format".
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "filebrowser_records.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"

namespace {

constexpr std::size_t COMPONENT_MAX = 4095; // bytes of one path component

// The directory the request path leads to.
struct Directory {
    std::vector<std::string> components; // the components found, from the root down
    sqlite3_int64 id = -1;               // -1 for the root
    bool allFound = true;
};

// Walks `path` down from the root, one component after each "/" (the first character is
// skipped unlooked). A component that is not found is dropped (and noted: `allFound`) and the
// next one is looked up in the same directory; an empty one (between two "/") is dropped
// without a lookup. Sets the place's path to the path rebuilt from the components found.
Directory findFileIdFromPath(sqlite3* db, const char* path, BrowsePlace& place) {
    const std::string_view requested = path ? path : "";
    Directory found;
    Statement lookup(db, "SELECT id FROM files WHERE parent=?1 AND name=?2");
    for (std::size_t frompos = 1; frompos < requested.size();) {
        const std::size_t slash = requested.find('/', frompos);
        const std::size_t topos = slash == std::string_view::npos ? requested.size() : slash;
        if (topos == frompos) { // an empty component names nothing: no lookup
            frompos = topos + 1;
            continue;
        }
        const std::string component(
            requested.substr(frompos, std::min(topos - frompos, COMPONENT_MAX)));
        lookup.reset();
        lookup.bindInteger(1, found.id);
        lookup.bind(2, component);
        if (lookup.step()) {
            found.id = lookup.integer(0);
            found.components.push_back(component);
            place.path += "/" + component;
        } else {
            found.allFound = false;
        }
        frompos = topos + 1;
    }
    return found;
}

} // namespace

DirectoryEntry readEntry(Statement& owners, sqlite3_int64 id, const char* name) {
    DirectoryEntry entry;
    entry.name = optionalText(name);
    owners.reset();
    owners.bindInteger(1, id);
    if (!owners.step()) return entry;
    const int providerColumn = owners.column("name", "packages_files_rel");
    entry.owned = true;
    entry.flags = owners.integer(owners.column("flags", "packages_files_rel"));
    entry.user = optionalText(owners.text(owners.column("name", "fileusers")));
    entry.group = optionalText(owners.text(owners.column("name", "filegroups")));
    do
        entry.providers.push_back(optionalText(owners.text(providerColumn)));
    while (owners.step());
    return entry;
}

Statement entryOwners(sqlite3* db) {
    return Statement(db, ENTRY_OWNERS);
}

namespace {

// The entries of directory `id` in byte order of their names; none when the listing does not
// prepare. A failed step names the directory's id in the statement it reports.
std::vector<DirectoryEntry> readEntries(sqlite3* db, sqlite3_int64 id) {
    Statement entries(db, "SELECT * FROM files WHERE parent=?1 ORDER BY name");
    entries.bindInteger(1, id);
    const int idColumn = entries.column("id");
    const int nameColumn = entries.column("name");
    Statement owners = entryOwners(db);
    std::vector<DirectoryEntry> read;
    while (entries.stepShowingValues())
        read.push_back(readEntry(owners, entries.integer(idColumn), entries.text(nameColumn)));
    return read;
}

} // namespace

DirectoryListing gatherFileBrowser(const Request& request, configTag& ct) {
    DirectoryListing listing;
    listing.place = {request.query_repository, request.query_arch ? request.query_arch : ARCHS[0],
                     ""};
    if (!hasArchitecture(&ct, listing.place.arch)) return listing;
    RequestDatabases databases;
    OpenDatabase* db = databases.open(fileListDatabaseName(&ct, listing.place.arch));
    if (!db) return listing;
    listing.found = true;
    const Directory directory = findFileIdFromPath(db->get(), request.query_path, listing.place);
    listing.components = directory.components;
    listing.pathFound = directory.allFound;
    listing.entries = readEntries(db->get(), directory.id);
    return listing;
}
