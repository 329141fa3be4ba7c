// Whether one version stands to another in a relation allowed by dependency sense flags.
#include <rpm/rpmds.h>

#include "evr_parse.h"
#include "rpmfunctions.h"

namespace {

// The sense bit that a comparison result of `cmp1` against `cmp2` selects: newer gives LESS,
// older gives GREATER, anything else none.
uint_32 senseOfDifference(int result) {
    if (result == 1) return RPMSENSE_LESS;
    if (result == -1) return RPMSENSE_GREATER;
    return 0;
}

uint_32 senseBetween(const EpochVersionRelease& a, const EpochVersionRelease& b) {
    if (a.hasEpoch && !b.hasEpoch) return RPMSENSE_LESS;
    if (!a.hasEpoch && b.hasEpoch) return RPMSENSE_GREATER;
    if (a.hasEpoch) {
        const int epochs = rpmvercmp(a.epoch.c_str(), b.epoch.c_str());
        if (epochs != 0) return senseOfDifference(epochs);
    }
    const int versions = rpmvercmp(a.version.c_str(), b.version.c_str());
    if (versions != 0) return senseOfDifference(versions);
    if (a.release.empty() || b.release.empty()) return RPMSENSE_EQUAL;
    const int releases = rpmvercmp(a.release.c_str(), b.release.c_str());
    return releases == 0 ? uint_32(RPMSENSE_EQUAL) : senseOfDifference(releases);
}

} // namespace

unsigned checkVersionWithFlags(const char* cmp1, uint_32 flags, const char* cmp2) {
    EpochVersionRelease first, second;
    {
        RpmMutexLock hold;
        first = parseEpochVersionRelease(cmp1);
        second = parseEpochVersionRelease(cmp2);
    }
    return (flags & senseBetween(first, second)) != 0 ? 1 : 0;
}
