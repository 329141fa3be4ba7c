// The request path's access to librpmio's rpmvercmp through dlopen, and packageVerCmp.
#include "rpmvercmp.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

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
    static const VersionComparator comparator("librpmio.so.9");
    return comparator.compare(a, b);
}

int packageVerCmp(int e1, const char* v1, const char* r1, int e2, const char* v2, const char* r2) {
    if (e1 != e2) return e1 > e2 ? 1 : -1;
    // sign() reduces the result to -1, 0 or 1, because strcmp in the fallback may return any
    // magnitude; 0 falls through to the release.
    if (const int byVersion = sign(compareVersionTexts(v1, v2))) return byVersion;
    return sign(compareVersionTexts(r1, r2));
}
