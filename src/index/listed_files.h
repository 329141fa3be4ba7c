// The package files each list of the repository being written was built from, as the model
// library listed them: what the table package_files of each database records.
#pragma once

#include <mutex>
#include <vector>

#include "newest_builds.h"

class DatabaseFile;

// Receives the model library's listings of one repository's own directories for its lifetime;
// one at a time.
class ListedFiles {
  public:
    explicit ListedFiles(const configTag* ct);
    ~ListedFiles();
    ListedFiles(const ListedFiles&) = delete;
    ListedFiles& operator=(const ListedFiles&) = delete;

    // The entries of the directory of list `arch` (-1: the source list), in listing order;
    // empty until that list is built.
    const std::vector<ListedPackageFile>& of(int arch) const;

  private:
    static void onListed(const configTag* ct, int arch, const char* dir,
                         const std::vector<ListedPackageFile>& files);

    const configTag* ct_;
    mutable std::mutex lock_;
    std::vector<std::vector<ListedPackageFile>> parts_; // [arch + 1]
};

// Fills the table package_files of `file` with `files`.
void writePackageFiles(DatabaseFile& file, const std::vector<ListedPackageFile>& files);
