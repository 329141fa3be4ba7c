// Replacing a repository's files safely while the site reads them: one writer per repository at
// a time (a lock file), every new file written under a temporary name in the directory of the
// file it replaces, and all of them renamed into place only once every one is complete.
#pragma once

#include <string>
#include <vector>

struct configTag;

// Holds the lock file "<repository_dir><tag>.lock" of one repository (flock, exclusive) for its
// lifetime. A second writer of the same repository waits until the first one is done.
class RepositoryLock {
  public:
    // Takes the lock, waiting for another writer (said once on standard error); check held().
    explicit RepositoryLock(const configTag* ct);
    ~RepositoryLock();
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock could not be taken.
    const std::string& error() const { return error_; }

  private:
    int fd_ = -1;
    std::string error_;
};

// The temporary name under which `finalPath` is written: "<finalPath>.new". The pages open
// only the final names, so they never see a file that is being written.
std::string temporaryName(const std::string& finalPath);

// The files of one repository that are to replace the current ones.
class Replacement {
  public:
    // Forgets every file not yet put into place, removing its temporary file.
    ~Replacement();

    // `finalPath` is complete under `temporaryPath` (in the same file system) and goes into
    // place with the rest.
    void add(const std::string& temporaryPath, const std::string& finalPath);

    // Renames every temporary file over its final name, then flushes the directories. False
    // (with the system's reason in `error`) when a rename fails; the files renamed before it
    // stay in place.
    bool commit(std::string& error);

  private:
    struct File {
        std::string temporary;
        std::string final;
    };
    std::vector<File> files_;
    bool committed_ = false;
};

// The directory in which the spec files of `ct` are written before they go into
// "<repository_dir>/specs/": "<repository_dir>/specs/.<tag>.new/", a "/" in the tag written as
// "_". Repositories that share a directory thus never write the same temporary file.
std::string specStagingDirectory(const configTag* ct);

// Removes what a killed run of this repository may have left: the temporary files of its
// databases and its spec staging directory. Call with the lock held.
void removeLeftTemporaries(const configTag* ct);
