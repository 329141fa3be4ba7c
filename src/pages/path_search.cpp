// The path search of the file lists (path_search.h). A path is compared byte for byte, as the
// file tree holds it: no wildcards, blanks as typed, letters in their case.
#include "path_search.h"

#include <string>

#include "database.h"
#include "path_search_statements.h"
#include "request.h"

namespace {

constexpr sqlite3_int64 ROOT_ID = -1; // the parent of the top-level nodes

// A search path split at its last "/": the directory components before it (empty ones, between
// two "/", dropped as the file browser drops them) and the name part after it ("" when the path
// ends with "/").
struct SplitPath {
    std::vector<std::string> directory;
    std::string name;
};

SplitPath splitPath(std::string_view path) {
    SplitPath split;
    const std::size_t last = path.rfind('/');
    split.name = std::string(path.substr(last + 1));
    for (std::size_t from = 1; from < last + 1;) {
        const std::size_t slash = path.find('/', from);
        if (slash > from) split.directory.emplace_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return split;
}

// The node reached from the root through `components`, each a name in the one before; absent
// when one is not there.
std::optional<sqlite3_int64> walkDown(sqlite3* files, const std::vector<std::string>& components) {
    Statement child(files, path_sql::CHILD);
    if (!child) return std::nullopt;
    sqlite3_int64 id = ROOT_ID;
    for (const std::string& component : components) {
        child.reset();
        child.bindInteger(1, id);
        child.bind(2, component);
        if (!child.step()) return std::nullopt;
        id = child.integer(0);
    }
    return id;
}

std::string joinedPath(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components)
        path += "/" + component;
    return path;
}

// The least text above every text that begins with `prefix`, byte by byte; absent when there is
// none (every byte 0xff, or no byte: every text begins with it).
std::optional<std::string> prefixEnd(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xff)
        prefix.pop_back();
    if (prefix.empty()) return std::nullopt;
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

FileKind fileKind(sqlite3_int64 flags) {
    return flags & DIRECTORY_BIT ? FileKind::Directory
           : flags & SYMLINK_BIT ? FileKind::Symlink
                                 : FileKind::File;
}

// Whether node `id` is a directory: the root, a node with entries, or one a package ships as a
// directory.
bool isDirectory(sqlite3* files, sqlite3_int64 id) {
    if (id == ROOT_ID) return true;
    Statement check(files, path_sql::IS_DIRECTORY);
    check.bindInteger(1, id);
    return check.step() && check.integer(0) != 0;
}

} // namespace

bool isPathSearch(const Request& request) {
    return request.search_files && request.query && request.query[0] == '/';
}

std::vector<FileRow> gatherPathFiles(sqlite3* files, std::string_view path, int limit, int offset) {
    std::vector<FileRow> found;
    if (!files) return found;
    const SplitPath split = splitPath(path);
    const std::optional<sqlite3_int64> directory = walkDown(files, split.directory);
    if (!directory) return found;
    // The names of the directory in the range of the name part, in byte order (so the one equal
    // to it first), read through the index on (parent, name) as far as the page needs them.
    const std::optional<std::string> end = prefixEnd(split.name);
    Statement rows(files, path_sql::namesInRange(end.has_value()));
    rows.bindNamedInteger(":parent", *directory);
    rows.bindNamed(":name", split.name);
    if (end) rows.bindNamed(":end", *end);
    rows.bindNamedInteger(":limit", limit);
    rows.bindNamedInteger(":offset", offset);
    const char* rel = "packages_files_rel";
    const int fileName = rows.column("file_name"), name = rows.column("name", rel),
              version = rows.column("version", rel), release = rows.column("release", rel),
              flags = rows.column("flags", rel);
    const std::string directoryPath = joinedPath(split.directory);
    while (rows.step())
        found.push_back({optionalText(rows.text(name)), optionalText(rows.text(version)),
                         optionalText(rows.text(release)), fileKind(rows.integer(flags)),
                         directoryPath + "/" + (rows.text(fileName) ? rows.text(fileName) : "")});
    return found;
}

std::optional<PathDirectory> gatherPathDirectory(sqlite3* files, std::string_view path,
                                                 const char* repository, const char* arch,
                                                 int limit, int offset) {
    if (!files) return std::nullopt;
    SplitPath split = splitPath(path);
    if (!split.name.empty()) split.directory.push_back(split.name);
    const std::optional<sqlite3_int64> id = walkDown(files, split.directory);
    if (!id || !isDirectory(files, *id)) return std::nullopt;
    PathDirectory directory{{repository, arch, joinedPath(split.directory)}, {}};
    Statement entries(files, path_sql::ENTRIES);
    entries.bindInteger(1, *id);
    entries.bindInteger(2, limit);
    entries.bindInteger(3, offset);
    Statement owners = entryOwners(files);
    while (entries.step())
        directory.entries.push_back(readEntry(owners, entries.integer(0), entries.text(1)));
    return directory;
}
