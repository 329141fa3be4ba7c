// The file browser: one directory of one repository's file tree for one architecture, under
// breadcrumbs that link back up the path; each entry with owner, group, permissions, its name
// (a link for directories) and the packages that provide it. The search form follows it.
// With "format=json" the same facts as a JSON document (docs/api.md).
// Request keys read: "repository" (resolved by the entry), "arch" (the first of ARCHS when not
// given), "path", the reply mode ("replyplain", "replytag") and "format".
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "display.h"
#include "json_members.h"
#include "links.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "reply.h"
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
constexpr long SYMLINK_BIT = 0x2000;

// The directory the request path leads to.
struct Directory {
    std::vector<std::string> components; // the components found, from the root down
    sqlite3_int64 id = -1;               // -1 for the root
};

// Walks `path` down from the root, one component after each "/" (the first character is
// skipped unlooked). A component that is not found is dropped and the next one is looked up in
// the same directory; an empty one (between two "/") is dropped without a lookup. Sets the
// place's path to the path rebuilt from the components found.
Directory findFileIdFromPath(sqlite3* db, const char* path, Place& place) {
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
        }
        frompos = topos + 1;
    }
    return found;
}

// One entry of a directory: owned when it has an ownership row (the first gives owner, group and
// mode; every row names a provider), else a directory no package ships. The texts are absent
// where the database does not hold them (a missing column).
struct Entry {
    OptionalText name;
    bool owned = false;
    long flags = 0;
    OptionalText user;
    OptionalText group;
    std::vector<OptionalText> providers;
};

Entry readEntry(Statement& owners, sqlite3_int64 id, const char* name) {
    Entry entry;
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

// The entries of directory `id` in byte order of their names; none when the listing does not
// prepare.
std::vector<Entry> readEntries(sqlite3* db, sqlite3_int64 id) {
    Statement entries(db,
                      "SELECT * FROM files WHERE parent=" + std::to_string(id) + " ORDER BY name");
    const int idColumn = entries.column("id");
    const int nameColumn = entries.column("name");
    Statement owners(db, "SELECT * FROM packages_files_rel,fileusers,filegroups WHERE "
                         "packages_files_rel.id_file=?1 AND "
                         "packages_files_rel.id_user=fileusers.id AND "
                         "packages_files_rel.id_group=filegroups.id");
    std::vector<Entry> read;
    while (entries.step())
        read.push_back(readEntry(owners, entries.integer(idColumn), entries.text(nameColumn)));
    return read;
}

// The breadcrumbs: ROOT, then each component found, linked to the path up to it.
void printBreadcrumbs(const Place& place, const Directory& directory) {
    emit("[<a href='javascript:ovelyn_request(\"%s\")'>%s</a>]",
         browseLink(LinkPlace::Script, place.repository, place.arch, "/"), tr("ROOT"));
    std::string linkpath;
    for (const std::string& component : directory.components) {
        linkpath += "/" + component;
        emit("/<a href='javascript:ovelyn_request(\"%s\")'>%s</a>",
             browseLink(LinkPlace::Script, place.repository, place.arch, linkpath),
             html(component));
    }
}

// The path of an entry of the directory shown (the directory's, with a "/" after it, when the
// database holds no name).
std::string entryPath(const Place& place, const Entry& entry) {
    return place.path + "/" + entry.name.value_or("");
}

// The link to an entry of the directory shown.
output::Escaped entryLink(const Place& place, const Entry& entry) {
    return browseLink(LinkPlace::Script, place.repository, place.arch, entryPath(place, entry));
}

void printEntry(const Place& place, const Entry& entry) {
    if (!entry.owned) {
        emit("<tr><td></td><td></td><td></td><td width=50%% style=\"font-family:courier\"><a "
             "href='javascript:ovelyn_request(\"%s\")'>%s</a></td><td></td></tr>",
             entryLink(place, entry), html(orNull(entry.name)));
        return;
    }
    char permissions[DB_BUFFER_SIZE];
    expandFileFlags(entry.flags, permissions);
    if (entry.flags & DIRECTORY_BIT)
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "<a href='javascript:ovelyn_request(\"%s\")'>%s</a></td>",
            html(orNull(entry.user)), html(orNull(entry.group)), html(permissions),
            entryLink(place, entry), html(orNull(entry.name)));
    else
        emit(
            "<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s</td>"
            "<td style=\"font-family:courier\">%s</td><td width=50%% style=\"font-family:courier\">"
            "%s</td>",
            html(orNull(entry.user)), html(orNull(entry.group)), html(permissions),
            html(orNull(entry.name)));
    emit("<td nowrap>%s: %s", tr("Provider(s)"), html(orNull(entry.providers.front())));
    for (std::size_t i = 1; i < entry.providers.size(); ++i)
        emit(" %s", html(orNull(entry.providers[i])));
    emit("</td></tr>");
}

// The breadcrumbs and the table of the directory.
void printDirectory(const Place& place, const Directory& directory,
                    const std::vector<Entry>& entries) {
    printBreadcrumbs(place, directory);
    emit("<table>");
    for (const Entry& entry : entries)
        printEntry(place, entry);
    emit("</table>");
}

const char* kindOf(long flags) {
    return flags & DIRECTORY_BIT ? "directory" : flags & SYMLINK_BIT ? "symlink" : "file";
}

std::string pathShown(const Place& place) {
    return place.path.empty() ? "/" : place.path;
}

void printEntryJson(JsonObject& object, const Place& place, const Entry& entry) {
    object.text("name", entry.name)
        .text("path", entryPath(place, entry))
        .text("kind", entry.owned ? kindOf(entry.flags) : "directory");
    if (entry.owned) {
        char permissions[DB_BUFFER_SIZE];
        expandFileFlags(entry.flags, permissions);
        object.text("owner", entry.user)
            .text("group", entry.group)
            .text("permissions", permissions)
            .number("mode", entry.flags);
    }
    object.key("providers");
    JsonArray providers;
    for (const OptionalText& provider : entry.providers)
        providers.text(provider);
}

// The same facts as the page: the place, the directories of the path and the entries.
void printDirectoryJson(const Place& place, const Directory& directory,
                        const std::vector<Entry>& entries) {
    {
        JsonObject document;
        document.text("repository", place.repository)
            .text("arch", place.arch)
            .text("path", pathShown(place))
            .key("breadcrumbs");
        {
            JsonArray breadcrumbs;
            std::string linkpath;
            for (const std::string& component : directory.components) {
                linkpath += "/" + component;
                breadcrumbs.object().text("name", component).text("path", linkpath);
            }
        }
        document.key("entries");
        JsonArray array;
        for (const Entry& entry : entries) {
            JsonObject object = array.object();
            printEntryJson(object, place, entry);
        }
    }
    emitJson("\n");
}

// The file-list database of the place, or null (with a message when the file does not open).
OpenDatabase* openFileList(RequestDatabases& databases, configTag& ct, const Place& place) {
    if (!hasArchitecture(&ct, place.arch)) return nullptr;
    return databases.open(fileListDatabaseName(&ct, place.arch));
}

void printFileBrowserJson(const Request& request, configTag& ct, Place& place) {
    RequestDatabases databases;
    OpenDatabase* db = openFileList(databases, ct, place);
    if (!db) {
        reply::fail(reply::Failure::NotFound,
                    "The repository has no file list for the architecture asked for.");
        return;
    }
    const Directory directory = findFileIdFromPath(db->get(), request.query_path, place);
    printDirectoryJson(place, directory, readEntries(db->get(), directory.id));
}

} // namespace

void printFileBrowser(const Request& request, configTag& ct) {
    Place place{request.query_repository, request.query_arch ? request.query_arch : ARCHS[0], ""};
    if (request.format == ReplyFormat::Json) {
        printFileBrowserJson(request, ct, place);
        return;
    }
    const PageFrame frame(request);
    RequestDatabases databases;
    if (OpenDatabase* db = openFileList(databases, ct, place)) {
        const Directory directory = findFileIdFromPath(db->get(), request.query_path, place);
        printDirectory(place, directory, readEntries(db->get(), directory.id));
    }
}
