// The file-list database of one architecture of a repository.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database_writers.h"
#include "headerlist.h"

namespace {

constexpr long ROOT_PARENT = -1; // the parent of the nodes directly below "/"
// The parent of "/" itself, when a package owns it: negative, so that a path walk ends there
// with "/", and not -1, so that the root is not listed as an entry of itself.
constexpr long ROOT_NODE_PARENT = -2;

// Every node of the tree, in the order of their ids (the row ids): appended so, the rows fill
// the table's pages one after the other instead of splitting them. "/" is the node `root` when
// a package owns it; `first` heads the nodes directly below it.
std::vector<const fileTree*> nodesInIdOrder(const fileTree* root, const fileTree* first) {
    std::vector<const fileTree*> nodes;
    if (root) nodes.push_back(root);
    const std::size_t top = nodes.size();
    for (const fileTree* node = first; node; node = node->next)
        nodes.push_back(node);
    for (std::size_t i = top; i < nodes.size(); i++)
        for (const fileTree* child = nodes[i]->firstchild; child; child = child->next)
            nodes.push_back(child);
    std::sort(nodes.begin(), nodes.end(),
              [](const fileTree* a, const fileTree* b) { return a->id < b->id; });
    return nodes;
}

long parentIdOf(const fileTree* node, const fileTree* root) {
    return node == root ? ROOT_NODE_PARENT : node->parent ? node->parent->id : ROOT_PARENT;
}

void writeTree(DatabaseFile& file, const fileTree* root, const fileTree* first) {
    Insert files(file,
                 "INSERT INTO files (id, name, size, mtime, parent) VALUES (?,?,NULL,NULL,?)");
    for (const fileTree* node : nodesInIdOrder(root, first))
        files.integer(node->id).text(node->name).integer(parentIdOf(node, root)).run();
}

void writeOwnerNames(DatabaseFile& file, const configTag* ct, int arch) {
    Insert users(file, "INSERT INTO fileusers (id, name) VALUES (?,?)");
    for (const fileUserList* user = ct->fileuserlist[arch]; user; user = user->next)
        users.integer(user->id).text(user->name).run();
    Insert groups(file, "INSERT INTO filegroups (id, name) VALUES (?,?)");
    for (const fileGroupList* group = ct->filegrouplist[arch]; group; group = group->next)
        groups.integer(group->id).text(group->name).run();
}

void writeShippedFiles(DatabaseFile& file, const headerList* list) {
    Insert shipped(file, "INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, name, "
                         "version, release) VALUES (?,?,?,?,?,?,?)");
    for (const headerList* pkg = list; pkg; pkg = pkg->next)
        for (int i = 0; i < pkg->filenamecount; i++) {
            // Without a tree node there is no id_file to store, so the entry gets no row.
            if (!pkg->file[i]) continue;
            shipped.integer(pkg->file[i]->id);
            // Both branches must bind exactly one value, because Insert counts parameters by call:
            // a skipped one would shift the name, version and release into the wrong columns.
            pkg->fileuser[i] ? shipped.integer(pkg->fileuser[i]->id) : shipped.null();
            pkg->filegroup[i] ? shipped.integer(pkg->filegroup[i]->id) : shipped.null();
            // The mode word is 16 bits as RPM stores it; the type bits make it negative as int16.
            pkg->fileflags ? shipped.integer(static_cast<std::uint16_t>(pkg->fileflags[i]))
                           : shipped.null();
            shipped.text(pkg->name).text(pkg->version).text(pkg->release).run();
        }
}

} // namespace

void writeFileListDatabase(DatabaseFile& file, const configTag* ct, int arch) {
    writeTree(file, ct->filetreeroot[arch], ct->filetree[arch]);
    writeOwnerNames(file, ct, arch);
    writeShippedFiles(file, ct->headerlist[arch]);
}

ForeseenTable foreseeFileTree(const configTag* ct, int arch) {
    const fileTree* root = ct->filetreeroot[arch];
    std::vector<const fileTree*> nodes = nodesInIdOrder(root, ct->filetree[arch]);
    const std::size_t rows = nodes.size();
    return {
        "files", {"name", "parent"}, rows, [root, nodes = std::move(nodes)](std::size_t position) {
            const fileTree* node = nodes[position];
            return ForeseenRow{node->id,
                               {node->name ? std::optional<std::string>(node->name) : std::nullopt,
                                std::to_string(parentIdOf(node, root))}};
        }};
}
