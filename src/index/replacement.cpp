// The lock file of a repository and the rename of its new files into place.
#include "replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "database.h"
#include "log.h"
#include "tarnwick.h"

namespace {

// Guards a repository against a second writer and swaps its finished files into place. A run takes
// the RepositoryLock, clears leftovers under it, writes each file under its temporary name, adds
// it to a Replacement and commits. Each rename is atomic on its own, but the set is not: a failure
// midway leaves earlier files replaced.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

void flushDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A rename is a change to the directory, so it is the directory that must be flushed for the
    // new name to survive a crash.
    fsync(fd);
    close(fd);
}

} // namespace

RepositoryLock::RepositoryLock(const configTag* ct) {
    const std::string path = std::string(ct->repository_dir) + ct->tag + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return;
    }
    // The first try does not block, so that the wait can be announced before the blocking call.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        logmsg(LOGMSG_WARNING, "%s: another ovelyn-index is writing this repository (%s); waiting",
               ct->tag, path.c_str());
        int rc;
        // A signal can interrupt the wait without the lock being taken; only then is it tried
        // again.
        while ((rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc == 0) return;
    }
    error_ = "cannot lock " + path + ": " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
}

RepositoryLock::~RepositoryLock() {
    // Closing the descriptor releases the lock. The lock file stays, since removing it would let a
    // newcomer lock a new file while a waiter gets the old one.
    if (fd_ >= 0) close(fd_);
}

std::string temporaryName(const std::string& finalPath) {
    return finalPath + ".new";
}

Replacement::~Replacement() {
    if (committed_) return;
    for (const File& file : files_)
        std::remove(file.temporary.c_str());
}

void Replacement::add(const std::string& temporaryPath, const std::string& finalPath) {
    files_.push_back({temporaryPath, finalPath});
}

bool Replacement::commit(std::string& error) {
    committed_ = true;
    // Files sharing a directory need only one flush of it.
    std::set<std::string> directories;
    for (const File& file : files_) {
        if (std::rename(file.temporary.c_str(), file.final.c_str()) != 0) {
            error = "cannot rename " + file.temporary + " to " + file.final + ": " +
                    std::strerror(errno);
            // This lets the destructor clean up: if the second of three renames fails, the last
            // two temporaries are removed, and the first no longer exists under that name.
            committed_ = false;
            return false;
        }
        directories.insert(directoryOf(file.final));
    }
    for (const std::string& dir : directories)
        flushDirectory(dir);
    return true;
}

std::string specStagingDirectory(const configTag* ct) {
    std::string tag = ct->tag;
    // A "/" would otherwise make a nested path: the tag "a/b" gives "specs/.a_b.new/".
    for (char& c : tag)
        if (c == '/') c = '_';
    return std::string(ct->repository_dir) + "/specs/." + tag + ".new/";
}

void removeLeftTemporaries(const configTag* ct) {
    // With an error code remove_all does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(specStagingDirectory(ct), ignored);
    std::remove(temporaryName(sourceDatabaseName(ct)).c_str());
    for (int a = 0; a < ARCHS_PER_REPOSITORY && ct->arch[a] && *ct->arch[a]; a++) {
        std::remove(temporaryName(binaryDatabaseName(ct, ct->arch[a])).c_str());
        std::remove(temporaryName(fileListDatabaseName(ct, ct->arch[a])).c_str());
    }
}
