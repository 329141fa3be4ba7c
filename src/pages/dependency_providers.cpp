// The providers of a page's requirements.
#include "dependency_providers.h"

#include <cstdio>
#include <map>
#include <string>

#include "database.h"
#include "page_files.h"
#include "repository_chain.h"
#include "tarnwick.h"

namespace {

// The requirements not yet provided, by capability name (several requirements may name one).
using Unprovided = std::map<std::string, std::vector<Requirement*>>;

// `names` as a JSON array of strings for json_each, every byte kept as it is.
std::string jsonArrayOf(const Unprovided& names) {
    std::string array = "[";
    for (const auto& [name, requirements] : names) {
        if (array.size() > 1) array += ",";
        array += "\"";
        for (const char c : name) {
            if (c == '"' || c == '\\') {
                array += '\\';
                array += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                array += escaped;
            } else {
                array += c;
            }
        }
        array += "\"";
    }
    return array + "]";
}

// Gives each requirement of `capability` the first of `providers` (in name order) and takes it
// off the unprovided ones.
void provide(Unprovided& unprovided, const std::string& capability,
             const std::vector<std::string>& providers, const configTag* r, const char* arch) {
    const auto found = unprovided.find(capability);
    if (found == unprovided.end() || providers.empty()) return;
    for (Requirement* requirement : found->second)
        requirement->provider = {providers.front(), r->tag, arch,
                                 static_cast<int>(providers.size()) - 1};
    unprovided.erase(found);
}

// The capabilities of `unprovided` that packages of `r`'s binary package database of `arch`
// provide by name.
void provideByName(PageFiles& files, const configTag* r, const char* arch, Unprovided& unprovided) {
    Statement& rows = files.statement(
        binaryDatabaseName(r, arch), binaryAlias(r, arch), [](const std::string& schema) {
            const std::string s = schema + ".";
            return "SELECT N.value, P.name FROM json_each(?1) AS N, " + s + "provided AS V, " + s +
                   "provides AS S, " + s +
                   "packages AS P WHERE V.name=N.value AND S.id_provided=V.id AND "
                   "P.id=S.id_package GROUP BY N.value, P.name ORDER BY N.value, P.name";
        });
    if (!rows) return;
    rows.bind(1, jsonArrayOf(unprovided));
    std::map<std::string, std::vector<std::string>> providers;
    while (rows.step())
        if (rows.text(0) && rows.text(1)) providers[rows.text(0)].push_back(rows.text(1));
    for (const auto& [capability, names] : providers)
        provide(unprovided, capability, names, r, arch);
}

// The node of `path` in the file tree; -1 when a component is missing.
sqlite3_int64 fileNode(Statement& child, const std::string& path) {
    sqlite3_int64 node = -1;
    for (std::size_t from = 1; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) {
            child.reset();
            child.bindInteger(1, node);
            child.bind(2, path.substr(from, slash - from));
            if (!child.step()) return -1;
            node = child.integer(0);
        }
        from = slash + 1;
    }
    return node;
}

// The file dependencies of `unprovided` that packages of `r`'s file list of `arch` ship. The
// file list is read on its connection of the request (the page's own is open for its file list
// already).
void provideByFile(RequestDatabases& databases, const configTag* r, const char* arch,
                   Unprovided& unprovided) {
    OpenDatabase* db = databases.open(fileListDatabaseName(r, arch), nullptr);
    if (!db) return;
    Statement& child = db->statement("SELECT id FROM files WHERE parent=?1 AND name=?2");
    Statement& owners = db->statement(
        "SELECT DISTINCT name FROM packages_files_rel WHERE id_file=?1 ORDER BY name");
    if (!child || !owners) return;
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (const auto& [capability, requirements] : unprovided) {
        if (capability.empty() || capability.front() != '/') continue;
        const sqlite3_int64 node = fileNode(child, capability);
        if (node < 0) continue;
        owners.reset();
        owners.bindInteger(1, node);
        std::vector<std::string> names;
        while (owners.step())
            if (owners.text(0)) names.push_back(owners.text(0));
        found.emplace_back(capability, std::move(names));
    }
    for (const auto& [capability, names] : found)
        provide(unprovided, capability, names, r, arch);
}

bool hasFileDependency(const Unprovided& unprovided) {
    for (const auto& [capability, requirements] : unprovided)
        if (!capability.empty() && capability.front() == '/') return true;
    return false;
}

} // namespace

void findProviders(PageFiles& files, const configTag* ct, const char* arch,
                   std::vector<Requirement>& requirements) {
    Unprovided unprovided;
    for (Requirement& requirement : requirements)
        if (requirement.dependency.name)
            unprovided[*requirement.dependency.name].push_back(&requirement);
    for (const configTag* r : ownThenParents(ct)) {
        if (unprovided.empty()) return;
        if (!hasArchitecture(r, arch)) continue;
        provideByName(files, r, arch, unprovided);
        if (hasFileDependency(unprovided)) provideByFile(files.databases(), r, arch, unprovided);
    }
}
