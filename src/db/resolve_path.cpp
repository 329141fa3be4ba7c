// The full path of a node of a file-list database, walked up through its parents.
#include "database.h"
#include "text_buffer.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// More levels than any path that fits the buffer can have: a longer walk goes past what the
// path can show.
constexpr std::size_t MAX_PATH_LEVELS = DB_BUFFER_SIZE;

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
    // The nodes from `id` up to the first one resolved before, or to the top: ids and names.
    std::vector<std::pair<long, std::string>> walk;
    std::unordered_set<long> walked; // a parent id seen again closes a cycle
    const ResolvedNode* above = nullptr;
    for (long currid = id;;) {
        if (const auto known = resolved_.find(currid); known != resolved_.end()) {
            above = &known->second;
            break;
        }
        if (walk.size() == MAX_PATH_LEVELS || !walked.insert(currid).second) return nullptr;
        row_.reset();
        row_.bindInteger(1, currid);
        if (!row_.step()) return nullptr;
        const char* name = row_.text(NAME_POSITION);
        walk.emplace_back(currid, name ? name : "");
        currid = static_cast<long>(sqlite3_column_int64(row_.get(), PARENT_POSITION));
        if (currid < 0) break;
    }
    ResolvedNode node = above ? *above : ResolvedNode{"", 0};
    if (node.levels + walk.size() > MAX_PATH_LEVELS) return nullptr;
    // Cutting the path of the node above and then the whole path keeps the same first bytes as
    // cutting the whole path once.
    for (auto step = walk.rbegin(); step != walk.rend(); ++step) {
        node = {cutToBuffer(node.path + "/" + step->second), node.levels + 1};
        resolved_.emplace(step->first, node);
    }
    std::memcpy(buffer, node.path.c_str(), node.path.size() + 1);
    return buffer;
}
