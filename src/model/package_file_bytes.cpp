// The SHA-256 of a package file, taken from the descriptor its header was read through.
#include <fcntl.h>
#include <unistd.h>

#include <rpm/rpmcrypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rpmfunctions.h"

namespace {

// Hashes a package file in blocks of 256 KiB through a descriptor of its own, unless a recorded
// checksum is at hand.
constexpr std::size_t READ_BLOCK = 1 << 18;

} // namespace

PackageFileBytes::~PackageFileBytes() {
    if (fd_ >= 0) close(fd_);
}

void PackageFileBytes::hold(int fd) {
    if (fd_ >= 0) close(fd_);
    // The duplicate stays open when the caller closes `fd`; close-on-exec keeps it out of programs
    // started later.
    fd_ = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

char* PackageFileBytes::sha256() const {
    if (recorded_) return strdup(recorded_->c_str());
    if (fd_ < 0) return nullptr;
    DIGEST_CTX digest = rpmDigestInit(RPM_HASH_SHA256, RPMDIGEST_NONE);
    if (!digest) return nullptr;
    std::vector<char> block(READ_BLOCK);
    bool whole = true;
    for (off_t offset = 0;;) {
        // pread leaves alone the file position that the duplicate shares with the original
        // descriptor.
        const ssize_t n = pread(fd_, block.data(), block.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        rpmDigestUpdate(digest, block.data(), static_cast<std::size_t>(n));
        offset += n;
    }
    char* hex = nullptr;
    // Runs after a read error too, because it also frees the digest context; the partial hash is
    // then discarded.
    rpmDigestFinal(digest, reinterpret_cast<void**>(&hex), nullptr, 1);
    if (whole) return hex;
    std::free(hex);
    return nullptr;
}
