// Choosing how a database file is named to the library so that a read-only open creates
// nothing beside it.
#include "read_only_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "reply.h"

namespace {

// Whether the header of `file` marks a database in WAL mode (file format versions 2 and 2);
// false for a file that is missing, short or no database.
bool isWalDatabase(const std::string& file) {
    char header[20] = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = ::read(fd, header, sizeof header) == sizeof header;
    ::close(fd);
    return whole && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 &&
           header[19] == 2;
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

} // namespace

std::string readOnlyName(const std::string& file) {
    reply::noteDatabaseFile(file); // every open and attach comes here
    if (isWalDatabase(file)) {
        if (!exists(file + "-wal")) return uriOf(file) + "?immutable=1";
        if (!exists(file + "-shm")) {
            std::fprintf(stderr,
                         "ERROR: unable to read sqlite3 db %s: its write-ahead log has no "
                         "shared-memory file beside it\n",
                         file.c_str());
            return "";
        }
    }
    return file.starts_with("file:") ? uriOf(file) : file;
}
