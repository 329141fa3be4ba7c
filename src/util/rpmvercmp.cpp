// The request path's access to librpmio's rpmvercmp through dlopen, and packageVerCmp.
#include "rpmvercmp.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Orders package versions with a function looked up in librpmio at run time. packageVerCmp()
// settles epochs as integers and goes on to the version, then the release, only while the parts
// before are equal. Both text comparisons share one static comparator, so differing epochs never
// load the library.
int sign(int value) {
    return (value > 0) - (value < 0);
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

bool allDigits(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Two texts of decimal digits alone are one numeric segment each, which rpmvercmp compares as
// numbers of any length: nothing for any other pair.
std::optional<int> compareNumbers(const char* a, const char* b) {
    if (!allDigits(a) || !allDigits(b)) return std::nullopt;
    while (*a == '0')
        ++a;
    while (*b == '0')
        ++b;
    const std::size_t lengthA = std::strlen(a);
    const std::size_t lengthB = std::strlen(b);
    if (lengthA != lengthB) return lengthA > lengthB ? 1 : -1;
    return sign(std::strcmp(a, b));
}

} // namespace

VersionComparator::VersionComparator(const char* library) {
    library_ = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (library_) rpmvercmp_ = reinterpret_cast<Compare>(dlsym(library_, "rpmvercmp"));
    if (!rpmvercmp_) {
        const char* reason = dlerror();
        std::fprintf(stderr,
                     "ERROR: unable to load rpmvercmp from %s (%s); versions compare equal only "
                     "when their texts are equal\n",
                     library, reason ? reason : "no such symbol");
    }
}

VersionComparator::~VersionComparator() {
    if (library_) dlclose(library_);
}

int VersionComparator::compare(const char* a, const char* b) const {
    a = orEmpty(a);
    b = orEmpty(b);
    return rpmvercmp_ ? rpmvercmp_(a, b) : std::strcmp(a, b);
}

int compareVersionTexts(const char* a, const char* b) {
    a = orEmpty(a);
    b = orEmpty(b);
    // Equal texts and plain numbers are settled without the library, whose loading (librpmio
    // and the libraries it needs) costs a page more than the rest of its statements.
    if (std::strcmp(a, b) == 0) return 0;
    if (const std::optional<int> order = compareNumbers(a, b)) return *order;
    // Loaded once and kept for the life of the process: unloading it at exit only costs time.
    static const VersionComparator& comparator = *new VersionComparator("librpmio.so.9");
    return comparator.compare(a, b);
}

int packageVerCmp(int e1, const char* v1, const char* r1, int e2, const char* v2, const char* r2) {
    if (e1 != e2) return e1 > e2 ? 1 : -1;
    // sign() reduces the result to -1, 0 or 1, because strcmp in the fallback may return any
    // magnitude; 0 falls through to the release.
    if (const int byVersion = sign(compareVersionTexts(v1, v2))) return byVersion;
    return sign(compareVersionTexts(r1, r2));
}
