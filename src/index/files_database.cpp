// The file-list database of one architecture of a repository.
#include <cstdint>
#include <vector>

#include "database_writers.h"
#include "headerlist.h"

namespace {

// Fills the file-list database of one architecture from the model's linked lists. The tree goes in
// first, then the owner names, then one row per shipped file that refers to both by the model's
// ids. Failures are not checked here: Insert records the first one in the DatabaseFile and skips
// later rows, and the caller learns of it from finish().
constexpr long ROOT_PARENT = -1; // the parent of the nodes directly below "/"

// Every node of the tree, each parent before its children.
void writeTree(DatabaseFile& file, const fileTree* first) {
    Insert files(file,
                 "INSERT INTO files (id, name, size, mtime, parent) VALUES (?,?,NULL,NULL,?)");
    std::vector<const fileTree*> pending;
    for (const fileTree* node = first; node; node = node->next)
        pending.push_back(node);
    // The explicit stack keeps deep trees off the call stack. A node's children are pushed only
    // after its own row is written, which gives the parent-first order; siblings come out last to
    // first.
    while (!pending.empty()) {
        const fileTree* node = pending.back();
        pending.pop_back();
        files.integer(node->id).text(node->name);
        files.integer(node->parent ? node->parent->id : ROOT_PARENT).run();
        for (const fileTree* child = node->firstchild; child; child = child->next)
            pending.push_back(child);
    }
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
    writeTree(file, ct->filetree[arch]);
    writeOwnerNames(file, ct, arch);
    writeShippedFiles(file, ct->headerlist[arch]);
}
