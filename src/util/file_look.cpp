// One look at a file: open, fstat, the first bytes, close.
#include "file_look.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Reads a file's status and leading bytes through one descriptor, so both describe the same file
// even if the name is replaced meanwhile; a failed open leaves the other fields at their defaults.
FileLook lookAtFile(const std::string& file) {
    FileLook look;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        look.openError = errno;
        return look;
    }
    look.statted = ::fstat(fd, &look.status) == 0;
    char bytes[FILE_HEADER_BYTES];
    const ssize_t read = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    look.headerRead = read >= 0;
    if (look.headerRead) look.header.assign(bytes, static_cast<std::size_t>(read));
    return look;
}
