// The package files each list of the repository being written was built from, as the model
// library listed them, and the headers it read of them: what the table package_files of each
// database records.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kept_header.h"
#include "newest_builds.h"

class DatabaseFile;

// Receives the model library's listings of one repository's own directories, and the headers
// it reads there, for its lifetime; one at a time.
class ListedFiles {
  public:
    explicit ListedFiles(const configTag* ct);
    ~ListedFiles();
    ListedFiles(const ListedFiles&) = delete;
    ListedFiles& operator=(const ListedFiles&) = delete;

    // The entries of the directory of list `arch` (-1: the source list), in listing order;
    // empty until that list is built.
    const std::vector<ListedPackageFile>& of(int arch) const;
    // The headers read in full of list `arch`, as exported images by entry name.
    const std::map<std::string, KeptHeader>& headersOf(int arch) const;

  private:
    struct Part {
        std::vector<ListedPackageFile> files;
        std::map<std::string, KeptHeader> headers;
    };
    static void onListed(const configTag* ct, int arch, const char* dir,
                         const std::vector<ListedPackageFile>& files);
    static void onHeaderRead(const configTag* ct, int arch, const char* path, Header h);

    const configTag* ct_;
    mutable std::mutex lock_;
    std::vector<Part> parts_; // [arch + 1]
};

// The image of `h` as package_files records it for list `arch` (-1: the source list): without
// the tags the lists do not read; empty when it cannot be exported.
std::string recordedImage(Header h, int arch);

// Fills the table package_files of `file` with `files`, each with its header from `headers`
// and (for a source database) its spec file from `specs`, by entry name.
void writePackageFiles(DatabaseFile& file, const std::vector<ListedPackageFile>& files,
                       const std::map<std::string, KeptHeader>& headers,
                       const std::map<std::string, const std::string*>* specs = nullptr);
