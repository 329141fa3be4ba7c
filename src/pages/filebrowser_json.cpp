// The file browser as a JSON document: the place, the directories of the path and the entries
// (docs/api.md).
#include <string>
#include <vector>

#include "database.h"
#include "display.h"
#include "filebrowser_records.h"
#include "json_members.h"
#include "reply.h"
#include "tarnwick.h"

namespace {

// The directory bit is tested first, so it wins when both bits are set. Mode 0x41ED gives
// "directory", 0xA1FF gives "symlink" and 0x81A4, with neither bit, gives "file".
const char* kindOf(long flags) {
    return flags & DIRECTORY_BIT ? "directory" : flags & SYMLINK_BIT ? "symlink" : "file";
}

std::string pathShown(const BrowsePlace& place) {
    return place.path.empty() ? "/" : place.path;
}

} // namespace

// Writes members into an object the caller has opened and will close, so the caller may add more
// of them before or after.
void printEntryJson(JsonObject& object, const BrowsePlace& place, const DirectoryEntry& entry) {
    object.text("name", entry.name)
        .text("path", entryPath(place, entry))
        .text("kind", entry.owned ? kindOf(entry.flags) : "directory");
    // Without an ownership row the flags hold only their default, so these members are left out
    // rather than written as null.
    if (entry.owned) {
        char permissions[DB_BUFFER_SIZE];
        expandFileFlags(entry.flags, permissions);
        object.text("owner", entry.user)
            .text("group", entry.group)
            .text("permissions", permissions)
            .number("mode", entry.flags);
    }
    // The key has to come right before the array, whose constructor writes "[". The array ends
    // with the function, ahead of the caller's object, which keeps the brackets nested.
    object.key("providers");
    JsonArray providers;
    for (const OptionalText& provider : entry.providers)
        providers.text(provider);
}

namespace {

// The same facts as the page: the place, the directories of the path and the entries.
void printDirectoryJson(const BrowsePlace& place, const std::vector<std::string>& components,
                        const std::vector<DirectoryEntry>& entries) {
    {
        // The enclosing block ends the array and then the document, so "}" is out before the final
        // line feed.
        JsonObject document;
        document.text("repository", place.repository)
            .text("arch", place.arch)
            .text("path", pathShown(place))
            .key("breadcrumbs");
        {
            // This inner block closes the breadcrumbs with "]" before the next key is written.
            JsonArray breadcrumbs;
            std::string linkpath;
            for (const std::string& component : components) {
                // The path grows with each component: "usr" and "lib" give "/usr", then
                // "/usr/lib".
                linkpath += "/" + component;
                breadcrumbs.object().text("name", component).text("path", linkpath);
            }
        }
        document.key("entries");
        JsonArray array;
        for (const DirectoryEntry& entry : entries) {
            JsonObject object = array.object();
            printEntryJson(object, place, entry);
        }
    }
    emitJson("\n");
}

} // namespace

void printFileBrowserJson(const Request&, const DirectoryListing& listing) {
    if (!listing.found) {
        reply::fail(reply::Failure::NotFound,
                    "The repository has no file list for the architecture asked for.");
        return;
    }
    printDirectoryJson(listing.place, listing.components, listing.entries);
}
