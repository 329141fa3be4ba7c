// Input files of the harnesses in one temporary directory per process.
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Set by the first call of directory() and kept for the exit handler, which takes no arguments.
std::string temporaryDirectory;

void removeTemporaryDirectory() {
    // With an error code remove_all reports failures there instead of throwing; an exception
    // leaving an exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(temporaryDirectory, ignored);
}

const std::string& directory() {
    if (temporaryDirectory.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the X's in place, so the
        // pattern must be a writable string.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ovelyn-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        temporaryDirectory = pattern;
        std::atexit(removeTemporaryDirectory);
    }
    return temporaryDirectory;
}

} // namespace

InputFile::InputFile(const std::string& name) : path_(directory() + "/" + name) {}

const char* InputFile::write(const std::uint8_t* data, std::size_t size) const {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::size_t written = 0;
    // write may take fewer bytes than asked, so it continues from there; empty input skips the
    // loop and leaves an empty file.
    while (fd >= 0 && written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (fd < 0 || written != size || close(fd) != 0) {
        std::perror(path_.c_str());
        std::abort();
    }
    return path_.c_str();
}
