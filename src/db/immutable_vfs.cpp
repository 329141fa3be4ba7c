// The library's file system layer for the files opened immutable, registered at its first use.
#include "read_only_name.h"

#include <cstring>

namespace {

sqlite3_vfs* defaultVfs = nullptr;
sqlite3_vfs immutableVfs;

// An absolute name is taken as it stands. The default layer resolves every directory of it
// (an lstat each) to find the file's canonical name, which only its locks, journal and
// write-ahead log need; an immutable file has none of them.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (name[0] != '/') return defaultVfs->xFullPathname(defaultVfs, name, size, out);
    const size_t length = std::strlen(name);
    if (length >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

bool registerImmutableVfs() {
    defaultVfs = sqlite3_vfs_find(nullptr);
    if (!defaultVfs) return false;
    immutableVfs = *defaultVfs;
    immutableVfs.zName = IMMUTABLE_VFS_NAME;
    immutableVfs.xFullPathname = fullPathname;
    return sqlite3_vfs_register(&immutableVfs, 0) == SQLITE_OK;
}

} // namespace

bool haveImmutableVfs() {
    static const bool registered = registerImmutableVfs();
    return registered;
}
