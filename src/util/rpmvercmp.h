// Version comparison on the request path: the RPM library's rpmvercmp, loaded from librpmio only
// when a comparison is first needed (the CGI links nothing of the RPM stack), and the
// epoch-version-release comparison built on it.
#pragma once

// One loaded copy of librpmio's rpmvercmp. When the library cannot be loaded, the constructor
// writes one error line to standard error and compare() falls back to byte order, so that two
// versions are equal only when their texts are.
class VersionComparator {
  public:
    explicit VersionComparator(const char* library);
    ~VersionComparator();
    VersionComparator(const VersionComparator&) = delete;
    VersionComparator& operator=(const VersionComparator&) = delete;

    // Negative, 0 or positive as `a` is older than, equal to or newer than `b`; an absent text
    // counts as the empty text.
    int compare(const char* a, const char* b) const;
    bool loaded() const { return rpmvercmp_ != nullptr; }

  private:
    using Compare = int (*)(const char*, const char*);
    void* library_ = nullptr;
    Compare rpmvercmp_ = nullptr;
};

// VersionComparator::compare with librpmio.so.9, loaded on the first call of the process that
// needs it: equal texts, and two texts of decimal digits alone (compared as numbers, as
// rpmvercmp compares them), need no library.
int compareVersionTexts(const char* a, const char* b);

// 1 when the package (e1, v1, r1) is newer than (e2, v2, r2), -1 when it is older, 0 when both
// are equal: epochs as integers, then versions, then releases with compareVersionTexts.
int packageVerCmp(int e1, const char* v1, const char* r1, int e2, const char* v2, const char* r2);
