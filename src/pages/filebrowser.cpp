// The file browser: one directory of one repository's file tree for one architecture, under
// breadcrumbs that link back up the path; each entry with owner, group, permissions, its name
// (a link for directories) and the packages that provide it. The search form follows it.
// Request keys read: "repository", "arch", "path", and through the request state the reply mode
// ("replyplain", "replytag").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "database.h"
#include "functions.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "request.h"
#include "tarnwick.h"

namespace {

constexpr std::size_t COMPONENT_MAX = 4095; // bytes of one path component
constexpr long DIRECTORY_BIT = 0x4000;

// Walks `*path` down from the root, one component after each "/" (the first character is
// skipped unlooked), printing the breadcrumbs: ROOT, then each component found, linked to the
// path up to it. A component that is not found is dropped and the next one is looked up in the
// same directory. Replaces `*path` by the path rebuilt from the components found (a new text,
// owned by the request state until the process ends) and returns the id of the deepest
// directory found, -1 for the root.
int findFileIdFromPath(sqlite3* db, char** path) {
    emit("[<a href='javascript:ovelyn_request(\"repository=%s&arch=%s&path=/\")'>%s</a>]",
         jsattr(query_repository), jsattr(query_arch), tr("ROOT"));
    const std::string_view requested = *path ? *path : "";
    std::string linkpath;
    Statement lookup(db, "SELECT id FROM files WHERE parent=?1 AND name=?2");
    int parent = -1;
    for (std::size_t frompos = 1; frompos < requested.size();) {
        const std::size_t slash = requested.find('/', frompos);
        const std::size_t topos = slash == std::string_view::npos ? requested.size() : slash;
        const std::string component(
            requested.substr(frompos, std::min(topos - frompos, COMPONENT_MAX)));
        lookup.reset();
        lookup.bindInteger(1, parent);
        lookup.bind(2, component);
        if (lookup.step()) {
            parent = lookup.integer(0);
            linkpath += "/" + component;
            emit("/<a href='javascript:ovelyn_request(\"repository=%s&arch=%s&path=%s\")'>%s</a>",
                 jsattr(query_repository), jsattr(query_arch), jsattr(linkpath), html(component));
        }
        frompos = topos + 1;
    }
    *path = strdup(linkpath.c_str());
    return parent;
}

// One entry of the directory: owned (the first ownership row gives owner, group and mode; every
// row names a provider) or, with no ownership row, a directory no package ships.
void printEntry(Statement& owners, int id, const char* name) {
    owners.reset();
    owners.bindInteger(1, id);
    if (!owners.step()) {
        emit("<tr><td></td><td></td><td></td><td width=50%% style=\"font-family:courier\"><a "
             "href='javascript:ovelyn_request(\"repository=%s&arch=%s&path=%s/%s\")'>%s</a></td>"
             "<td></td></tr>",
             jsattr(query_repository), jsattr(query_arch), jsattr(query_path), jsattr(name),
             html(name));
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
            "<a href='javascript:ovelyn_request(\"repository=%s&arch=%s&path=%s/%s\")'>%s</a>"
            "</td>",
            html(owners.text(userColumn)), html(owners.text(groupColumn)), html(permissions),
            jsattr(query_repository), jsattr(query_arch), jsattr(query_path), jsattr(name),
            html(name));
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
void printDirectory(sqlite3* db) {
    const int startid = findFileIdFromPath(db, &query_path);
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
        printEntry(owners, entries.integer(idColumn), entries.text(nameColumn));
    emit("</table>");
}

} // namespace

void printFileBrowser() {
    configTag* ct = findRepositoryByTag(query_repository);
    openPageElement();
    if (!query_arch) query_arch = strdup(ARCHS[0]);
    if (!ct) {
        printUnknownRepository();
    } else if (hasArchitecture(ct, query_arch)) {
        const std::string file = fileListDatabaseName(ct, query_arch);
        Connection db(openReadOnly(file));
        if (db)
            printDirectory(db.get());
        else
            std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s\n", file.c_str());
    }
    closePageElement();
    if (!reply_plain) emit("<querystatus><![CDATA[ ]]></querystatus>");
}
