// The marks a build carries beside its parents' builds, alike on the latest builds and on the
// versions grid of the package pages: newer or older than the parent's build of the same name,
// and a port still needed for an architecture the parents build it on.
#pragma once

#include "rpmvercmp.h"

// A build's epoch, version and release.
struct BuildVersion {
    int epoch = 0;
    const char* version = nullptr;
    const char* release = nullptr;
};

// The local build against the parent's: 1 newer, 0 the same, -1 older.
inline int compareWithUpstream(const BuildVersion& local, const BuildVersion& upstream) {
    return packageVerCmp(local.epoch, local.version, local.release, upstream.epoch,
                         upstream.version, upstream.release);
}

// Whether an architecture needs a port: the parents build the package on it, the repository
// does not.
inline bool needsPort(int built, int builtUpstream) {
    return builtUpstream > 0 && built == 0;
}
