// The file browser as records: one directory of a repository's file tree for one architecture,
// gathered once from its file-list database, then printed by each of its replies (HTML in the
// page frame, JSON).
#pragma once

#include <string>
#include <vector>

#include "record_text.h"

class JsonObject;
class Statement;
struct Request;
struct sqlite3;

inline constexpr long DIRECTORY_BIT = 0x4000;
inline constexpr long SYMLINK_BIT = 0x2000;

// The directory shown: repository and architecture of the links, and the path up to it.
struct BrowsePlace {
    const char* repository; // as the request names it
    const char* arch;
    std::string path; // the components found, each after a "/"; "" for the root
};

// One entry of a directory: owned when it has an ownership row (the first gives owner, group and
// mode; every row names a provider), else a directory no package ships. The texts are absent
// where the database does not hold them (a missing column).
struct DirectoryEntry {
    OptionalText name;
    bool owned = false;
    long flags = 0;
    OptionalText user;
    OptionalText group;
    std::vector<OptionalText> providers;
};

struct DirectoryListing {
    bool found = false;    // false when the repository has no file list for the architecture
    bool pathFound = true; // false when a component of the request path names no entry
    BrowsePlace place;
    std::vector<std::string> components; // the components of the path found, from the root down
    std::vector<DirectoryEntry> entries; // in byte order of their names
};

// The path of an entry of the directory shown (the directory's, with a "/" after it, when the
// database holds no name).
inline std::string entryPath(const BrowsePlace& place, const DirectoryEntry& entry) {
    return place.path + "/" + entry.name.value_or("");
}

// The ownership rows of a node (?1) of a file-list database, with owner and group names; the
// statement prepared on `db`; and the entry of node `id` named `name` read through it. The
// package search's path search lists directories with them too.
inline constexpr char ENTRY_OWNERS[] =
    "SELECT * FROM packages_files_rel,fileusers,filegroups WHERE "
    "packages_files_rel.id_file=?1 AND "
    "packages_files_rel.id_user=fileusers.id AND "
    "packages_files_rel.id_group=filegroups.id";
Statement entryOwners(sqlite3* db);
DirectoryEntry readEntry(Statement& owners, long long id, const char* name);

// One entry as a row of the browser's table, and as a JSON object's members.
void printDirectoryEntry(const BrowsePlace& place, const DirectoryEntry& entry);
void printEntryJson(JsonObject& object, const BrowsePlace& place, const DirectoryEntry& entry);

// The replies of the browser: the breadcrumbs and the table in the page frame, or JSON (a
// directory without a file list fails the reply with 404 and a reason). The page answers a
// missing file list, and a path that names what the file list does not hold, with a sentence
// saying so instead.
void printFileBrowserHtml(const Request& request, const DirectoryListing& listing);
void printFileBrowserJson(const Request& request, const DirectoryListing& listing);
