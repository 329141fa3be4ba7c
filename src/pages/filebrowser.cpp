// The file browser: one directory of one repository's file tree for one architecture, under
// breadcrumbs that link back up the path; each entry with owner, group, permissions, its name
// (a link for directories) and the packages that provide it. The search form follows it.
// Request keys read: "repository" (resolved by the entry), "arch" (the first of ARCHS when not
// given), "path" and the reply mode ("replyplain", "replytag").
#include <algorithm>
#include <string>
#include <string_view>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"

namespace {

// The directory shown: repository and architecture of the links, and the path up to it.
struct Place {
    const char* repository; // as the request names it
    const char* arch;
    std::string path; // the components found, each after a "/"; "" for the root
};

constexpr std::size_t COMPONENT_MAX = 4095; // bytes of one path component
constexpr long DIRECTORY_BIT = 0x4000;

// Walks `*path` down from the root, one component after each "/" (the first character is
// skipped unlooked), printing the breadcrumbs: ROOT, then each component found, linked to the
// path up to it. A component that is not found is dropped and the next one is looked up in the
// same directory; an empty one (between two "/") is dropped without a lookup. Sets the place's
// path to the path rebuilt from the components found and returns the id of the deepest
// directory found, -1 for the root.
sqlite3_int64 findFileIdFromPath(sqlite3* db, const char* path, Place& place) {
    emit("[<a href='javascript:ovelyn_request(\"%s\")'>%s</a>]",
         browseLink(LinkPlace::Script, place.repository, place.arch, "/"), tr("ROOT"));
    const std::string_view requested = path ? path : "";
    std::string& linkpath = place.path;
    Statement lookup(db, "SELECT id FROM files WHERE parent=?1 AND name=?2");
    sqlite3_int64 parent = -1;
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
        lookup.bindInteger(1, parent);
        lookup.bind(2, component);
        if (lookup.step()) {
            parent = lookup.integer(0);
            linkpath += "/" + component;
            emit("/<a href='javascript:ovelyn_request(\"%s\")'>%s</a>",
                 browseLink(LinkPlace::Script, place.repository, place.arch, linkpath),
                 html(component));
        }
        frompos = topos + 1;
    }
    return parent;
}

// The link to entry `name` of the directory shown.
output::Escaped entryLink(const Place& place, const char* name) {
    return browseLink(LinkPlace::Script, place.repository, place.arch,
                      place.path + "/" + (name ? name : ""));
}

// One entry of the directory: owned (the first ownership row gives owner, group and mode; every
// row names a provider) or, with no ownership row, a directory no package ships.
void printEntry(const Place& place, Statement& owners, sqlite3_int64 id, const char* name) {
    owners.reset();
    owners.bindInteger(1, id);
    if (!owners.step()) {
        emit("<tr><td></td><td></td><td></td><td width=50%% style=\"font-family:courier\"><a "
             "href='javascript:ovelyn_request(\"%s\")'>%s</a></td><td></td></tr>",
             entryLink(place, name), html(name));
        return;
    }
    const int flagsColumn = owners.column("flags", "packages_files_rel");
    const int userColumn = owners.column("name", "fileusers");
    const int groupColumn = owners.column("name", "filegroups");
    const int providerColumn = owners.column("name", "packages_files_rel");
    const long flags = owners.integer(flagsColumn);
    char permissions[DB_BUFFER_SIZE];
    expandFileFlags(flags, permissions);
    if (flags & DIRECTORY_BIT)
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "<a href='javascript:ovelyn_request(\"%s\")'>%s</a></td>",
            html(owners.text(userColumn)), html(owners.text(groupColumn)), html(permissions),
            entryLink(place, name), html(name));
    else
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "%s</td>",
            html(owners.text(userColumn)), html(owners.text(groupColumn)), html(permissions),
            html(name));
    emit("<td nowrap>%s: %s", tr("Provider(s)"), html(owners.text(providerColumn)));
    while (owners.step())
        emit(" %s", html(owners.text(providerColumn)));
    emit("</td></tr>");
}

// The breadcrumbs and the table of the directory that the request path leads to.
void printDirectory(sqlite3* db, const char* path, Place& place) {
    const sqlite3_int64 startid = findFileIdFromPath(db, path, place);
    emit("<table>");
    Statement entries(db, "SELECT * FROM files WHERE parent=" + std::to_string(startid) +
                              " ORDER BY name");
    const int idColumn = entries.column("id");
    const int nameColumn = entries.column("name");
    Statement owners(db, "SELECT * FROM packages_files_rel,fileusers,filegroups WHERE "
                         "packages_files_rel.id_file=?1 AND "
                         "packages_files_rel.id_user=fileusers.id AND "
                         "packages_files_rel.id_group=filegroups.id");
    while (entries.step())
        printEntry(place, owners, entries.integer(idColumn), entries.text(nameColumn));
    emit("</table>");
}

} // namespace

void printFileBrowser(const Request& request, configTag& ct) {
    const PageFrame frame(request);
    Place place{request.query_repository, request.query_arch ? request.query_arch : ARCHS[0], ""};
    if (hasArchitecture(&ct, place.arch)) {
        RequestDatabases databases;
        if (OpenDatabase* db = databases.open(fileListDatabaseName(&ct, place.arch)))
            printDirectory(db->get(), request.query_path, place);
    }
}
