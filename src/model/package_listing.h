// A sorted listing of package files in one directory, owning the entries scansdir hands out.
#pragma once

#include <cstdlib>

#include "rpmfunctions.h"

class PackageListing {
  public:
    // Lists `dir` with `selector` in package name order (oldest version first within a name).
    PackageListing(const char* dir, DirentSelector selector)
        : count_(scansdir(dir, &entries_, selector, scanrpmnamecmp)) {}
    ~PackageListing() {
        for (int i = 0; i < count_; i++)
            std::free(entries_[i]);
        if (count_ >= 0) std::free(entries_);
    }
    PackageListing(PackageListing&& other) noexcept
        : entries_(other.entries_), count_(other.count_) {
        other.entries_ = nullptr;
        other.count_ = -1;
    }
    PackageListing(const PackageListing&) = delete;
    PackageListing& operator=(const PackageListing&) = delete;
    PackageListing& operator=(PackageListing&&) = delete;

    bool failed() const { return count_ < 0; }
    int size() const { return count_ < 0 ? 0 : count_; }
    // The name of entry `i` (0 to size() - 1).
    const char* at(int i) const { return entries_[i]->d_name; }
    // The name of entry `i`, or null past the end.
    const char* name(int i) const { return i >= 0 && i < size() ? entries_[i]->d_name : nullptr; }

  private:
    struct dirent** entries_ = nullptr;
    int count_;
};

// True when both names are present and have the same package name part.
inline bool samePackageName(const char* a, const char* b) {
    return a && b && rpmnamecmp(a, b, 0) == 0;
}
