// Reading a package header from a package file or from a gzip-compressed header image.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "rpm_holders.h"
#include "rpm_messages.h"
#include "rpmfunctions.h"

namespace {

struct FreeRelease {
    void operator()(void* p) const { std::free(p); }
};

// Sets `*reason`, when the caller asked for one.
void giveReason(std::string* reason, std::string_view text) {
    if (reason) *reason = text;
}

// The system's reason for a call that has just failed, when it set one.
std::string_view systemReason() {
    return errno ? std::strerror(errno) : "";
}

// A message of the RPM library, without its line feed and without the file name it starts
// with.
std::string libraryReason(std::string message, const char* path) {
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    const std::string prefix = std::string(path) + ": ";
    if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
    return message;
}

bool isHeaderImageName(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".hdr") == 0;
}

// Loads a header from the first `size` bytes of an image: entry count and data length (both
// big-endian), the entries, the data. The image must hold all the bytes its counts announce.
Header loadHeaderImage(const char* image, std::size_t size) {
    if (size < 8) return nullptr;
    std::uint32_t entries, dataLength;
    std::memcpy(&entries, image, 4);
    std::memcpy(&dataLength, image + 4, 4);
    const std::uint64_t needed = 8 + 16 * std::uint64_t(ntohl(entries)) + ntohl(dataLength);
    if (needed > size) return nullptr;
    return headerImport(const_cast<char*>(image), static_cast<unsigned>(needed), HEADERIMPORT_COPY);
}

int readHeaderImage(const char* path, Header* h, std::string* reason) {
    errno = 0;
    GzFile file(gzopen(path, "rb"));
    if (!file) {
        giveReason(reason, systemReason());
        return HEADER_UNREADABLE;
    }
    std::unique_ptr<char, FreeRelease> buffer(static_cast<char*>(std::malloc(HEADER_IMAGE_LIMIT)));
    if (!buffer) return HEADER_UNREADABLE;

    std::size_t size = 0;
    bool failed = false;
    while (size < HEADER_IMAGE_LIMIT) {
        const int n = gzread(file.get(), buffer.get() + size,
                             static_cast<unsigned>(HEADER_IMAGE_LIMIT - size));
        if (n < 0) {
            int code = Z_OK;
            giveReason(reason, gzerror(file.get(), &code));
            failed = true;
        }
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (gzclose(file.release()) != Z_OK) failed = true;
    if (size >= HEADER_IMAGE_LIMIT) return HEADER_IMAGE_TOO_LARGE;
    if (failed) return HEADER_UNREADABLE;

    Header loaded = loadHeaderImage(buffer.get(), size);
    if (!loaded) return HEADER_UNREADABLE;
    *h = loaded;
    return HEADER_READ;
}

int readPackageFile(rpmts* ts, const char* path, Header* h, std::string* reason,
                    PackageFileBytes* bytes) {
    errno = 0;
    RpmStream fd(Fopen(path, "r"));
    if (!fd || Ferror(fd.get())) {
        giveReason(reason, fd ? Fstrerror(fd.get()) : systemReason());
        return HEADER_UNREADABLE;
    }
    std::string message;
    const rpmRC rc = [&] {
        const RpmErrorsAsReason asReason;
        const rpmRC read = rpmReadPackageFile(*ts, fd.get(), path, h);
        message = asReason.lastMessage();
        return read;
    }();
    switch (rc) {
    case RPMRC_OK:
    case RPMRC_NOTTRUSTED:
    case RPMRC_NOKEY:
        if (bytes) bytes->hold(Fileno(fd.get()));
        return HEADER_READ;
    default:
        // Some failures (a file that is no package at all) come without a message.
        if (!message.empty()) giveReason(reason, libraryReason(std::move(message), path));
        return HEADER_UNREADABLE;
    }
}

} // namespace

int getHeader(rpmts* ts, const char* headerFile, Header* h) {
    return getHeaderWithReason(ts, headerFile, h, nullptr);
}

// A header without a package name is no package header: the lists, which order and merge
// packages by name, could do nothing with it.
int getHeaderWithReason(rpmts* ts, const char* headerFile, Header* h, std::string* reason,
                        PackageFileBytes* bytes) {
    giveReason(reason, "");
    const int result = isHeaderImageName(headerFile)
                           ? readHeaderImage(headerFile, h, reason)
                           : readPackageFile(ts, headerFile, h, reason, bytes);
    if (result == HEADER_READ && !headerGetString(*h, RPMTAG_NAME)) {
        *h = headerFree(*h);
        return HEADER_UNREADABLE;
    }
    return result;
}
