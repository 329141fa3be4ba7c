// The full path of a node of a file-list database, walked up through its parents.
#include "database.h"
#include "text_buffer.h"

#include <cstring>
#include <unordered_set>

namespace {

// More levels than any path that fits the buffer can have: a longer walk goes past what the
// path can show.
constexpr int MAX_PATH_LEVELS = DB_BUFFER_SIZE;

constexpr int NAME_POSITION = 1;
constexpr int PARENT_POSITION = 4;

} // namespace

FilePathResolver::FilePathResolver(sqlite3* db) : row_(db, "SELECT * FROM files WHERE id=?") {}

char* resolveFilePath(sqlite3* db, long id, char* buffer) {
    return FilePathResolver(db).resolve(id, buffer);
}

char* FilePathResolver::resolve(long id, char* buffer) {
    buffer[0] = '\0';
    if (!row_) return nullptr;
    std::string path;
    std::unordered_set<long> walked; // a parent id seen again closes a cycle
    long currid = id;
    for (int level = 0; level < MAX_PATH_LEVELS && walked.insert(currid).second; ++level) {
        row_.reset();
        row_.bindInteger(1, currid);
        if (!row_.step()) return nullptr;
        const char* name = row_.text(NAME_POSITION);
        path = cutToBuffer("/" + std::string(name ? name : "") + path);
        currid = static_cast<long>(sqlite3_column_int64(row_.get(), PARENT_POSITION));
        if (currid < 0) {
            std::memcpy(buffer, path.c_str(), path.size() + 1);
            return buffer;
        }
    }
    return nullptr;
}
