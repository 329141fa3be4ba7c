// Directory listings filtered by a selector and sorted by a comparison; symbolic links are
// listed with the type of the file they lead to.
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rpmfunctions.h"

namespace {

struct DirectoryClose {
    void operator()(DIR* d) const { closedir(d); }
};
using Directory = std::unique_ptr<DIR, DirectoryClose>;

// The growing result of one scan; releases its entries unless they are handed out.
class EntryList {
  public:
    EntryList() = default;
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    ~EntryList() {
        for (std::size_t i = 0; i < count_; ++i)
            std::free(entries_[i]);
        std::free(entries_);
    }

    // Appends a copy of `entry`; false when memory runs out.
    bool add(const struct dirent& entry) {
        auto* copy = static_cast<struct dirent*>(std::malloc(sizeof(struct dirent)));
        if (!copy) return false;
        *copy = entry;
        auto** grown = static_cast<struct dirent**>(
            std::realloc(entries_, (count_ + 1) * sizeof(struct dirent*)));
        if (!grown) {
            std::free(copy);
            return false;
        }
        entries_ = grown;
        entries_[count_++] = copy;
        return true;
    }

    void sort(DirentComparison comparison) {
        if (count_ > 1)
            qsort_r(entries_, count_, sizeof(struct dirent*), compareThrough, &comparison);
    }

    // Hands the array over to the caller; returns the number of entries.
    int release(struct dirent*** namelist) {
        *namelist = entries_;
        const int count = static_cast<int>(count_);
        entries_ = nullptr;
        count_ = 0;
        return count;
    }

  private:
    static int compareThrough(const void* a, const void* b, void* comparison) {
        const struct dirent* first = *static_cast<struct dirent* const*>(a);
        const struct dirent* second = *static_cast<struct dirent* const*>(b);
        return (*static_cast<DirentComparison*>(comparison))(&first, &second);
    }

    struct dirent** entries_ = nullptr;
    std::size_t count_ = 0;
};

// A whole copy of a directory entry, however short the record the directory handed out.
struct dirent copyOf(const struct dirent& entry) {
    struct dirent copy;
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(&copy, &entry, offsetof(struct dirent, d_name));
    std::snprintf(copy.d_name, sizeof copy.d_name, "%s", entry.d_name);
    return copy;
}

// The type of `entry` of `dir`: the directory's own when it tells one and the entry is no
// symbolic link; otherwise from the file status, links followed. A link that leads to no file
// stays DT_LNK.
unsigned char entryType(const char* dir, const struct dirent& entry) {
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return entry.d_type;
    char path[4096];
    std::snprintf(path, sizeof path, "%s%s", dir, entry.d_name);
    const unsigned char followed = fileStatusType(path);
    if (followed != DT_UNKNOWN) return followed;
    struct stat link;
    return lstat(path, &link) == 0 && S_ISLNK(link.st_mode) ? DT_LNK : DT_UNKNOWN;
}

} // namespace

unsigned char fileStatusType(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return DT_UNKNOWN;
    if (S_ISREG(status.st_mode)) return DT_REG;
    if (S_ISDIR(status.st_mode)) return DT_DIR;
    if (S_ISFIFO(status.st_mode)) return DT_FIFO;
    if (S_ISSOCK(status.st_mode)) return DT_SOCK;
    if (S_ISCHR(status.st_mode)) return DT_CHR;
    if (S_ISBLK(status.st_mode)) return DT_BLK;
    return DT_UNKNOWN;
}

int scansdir(const char* dir, struct dirent*** namelist, DirentSelector selector,
             DirentComparison comparison) {
    Directory directory(opendir(dir));
    if (!directory) return -1;

    EntryList kept;
    while (const struct dirent* found = readdir(directory.get())) {
        struct dirent entry = copyOf(*found);
        entry.d_type = entryType(dir, entry);
        if (selector && selector(&entry) == 0) continue;
        if (!kept.add(entry)) return -1;
    }
    if (closedir(directory.release()) != 0) return -1;

    if (comparison) kept.sort(comparison);
    return kept.release(namelist);
}
