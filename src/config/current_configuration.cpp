// The configuration a process keeps between requests, read again when the file changes.
#include <sys/stat.h>

#include "tarnwick.h"

namespace {

// What identifies the version of the file that the registry was read from.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = -1;

    bool operator==(const FileVersion& other) const {
        return device == other.device && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};

FileVersion registryVersion; // of the registry read last; size -1: none

} // namespace

configTag* currentConfiguration(const char* confFile) {
    struct stat st;
    FileVersion version;
    if (::stat(confFile, &st) == 0) version = {st.st_dev, st.st_ino, st.st_mtim, st.st_size};
    if (firstconfigtag && version.size >= 0 && version == registryVersion) return firstconfigtag;
    firstconfigtag = read_configuration(confFile);
    registryVersion = firstconfigtag ? version : FileVersion{};
    return firstconfigtag;
}
