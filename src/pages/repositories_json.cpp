// The configured repositories as JSON.
#include "json_members.h"
#include "repositories.h"

// Writes one JSON object whose list holds an entry per repository, in the order given.
void printRepositoriesJson(const Request&, const ConfiguredRepositories& repositories) {
    {
        JsonObject document;
        document.key("repositories");
        JsonArray list;
        for (const ConfiguredRepository& repository : repositories) {
            JsonObject entry = list.object();
            entry.text("tag", repository.tag).key("archs");
            JsonArray archs;
            for (const std::string& arch : repository.archs)
                archs.text(arch);
        }
    }
    // The block has ended by here, so archs, entry, list and document are destroyed before the
    // newline goes out.
    emitJson("\n");
}
