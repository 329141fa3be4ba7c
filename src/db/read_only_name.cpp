// Choosing how a database file is named to the library so that a read-only open creates
// nothing beside it.
#include "read_only_name.h"
#include "database.h"
#include "generations.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "reply.h"

namespace {

// What the header of a database file tells about how it may be opened.
struct Header {
    bool wal = false;          // file format versions 2 and 2: write-ahead log mode
    bool writtenWhole = false; // carries WRITTEN_WHOLE_APPLICATION_ID, whatever its generation
};

Header readHeader(const FileLook& look) {
    if (look.header.size() != FILE_HEADER_BYTES) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(look.header.data());
    if (std::memcmp(bytes, "SQLite format 3", 16) != 0) return {};
    const std::uint32_t applicationId =
        static_cast<std::uint32_t>(bytes[68]) << 24 | static_cast<std::uint32_t>(bytes[69]) << 16 |
        static_cast<std::uint32_t>(bytes[70]) << 8 | static_cast<std::uint32_t>(bytes[71]);
    return {bytes[18] == 2 && bytes[19] == 2, isWrittenWhole(applicationId)};
}

bool exists(const std::string& file) {
    return ::access(file.c_str(), F_OK) == 0;
}

// `file` as the path of a "file:" URI: '%', '?' and '#' and the bytes outside printable ASCII
// percent-encoded; an absolute path after an empty authority.
std::string uriOf(const std::string& file) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string uri = file.starts_with('/') ? "file://" : "file:";
    for (char ch : file) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7f || c == '%' || c == '?' || c == '#') {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        } else {
            uri += ch;
        }
    }
    return uri;
}

// The URI that opens `file` immutable.
std::string immutableUri(const std::string& file) {
    std::string uri = uriOf(file) + "?immutable=1";
    if (haveImmutableVfs()) uri += std::string("&vfs=") + IMMUTABLE_VFS_NAME;
    return uri;
}

} // namespace

std::string readOnlyName(const std::string& file) {
    return readOnlyName(file, lookAtFile(file));
}

std::string readOnlyName(const std::string& file, const FileLook& look) {
    reply::noteDatabaseFile(file, look); // every open and attach comes here
    const Header header = readHeader(look);
    if (header.wal) {
        if (!exists(file + "-wal")) return immutableUri(file);
        if (!exists(file + "-shm")) {
            std::fprintf(stderr,
                         "ERROR: unable to read sqlite3 db %s: its write-ahead log has no "
                         "shared-memory file beside it\n",
                         file.c_str());
            return "";
        }
    } else if (header.writtenWhole && !exists(file + "-journal")) {
        return immutableUri(file);
    }
    return file.starts_with("file:") ? uriOf(file) : file;
}
