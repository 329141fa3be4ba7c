// The header values that open both a binary and a source package record, and the installed
// size that both records carry.
#pragma once

#include <rpm/rpmtag.h>

#include "rpmfunctions.h"

static_assert(sizeof(long) >= 8, "package sizes and times above 32 bits are kept in long");

// Reads name, epoch (0 when missing), version, release, summary and arch, in this order, into
// `record` (a headerList or a headerSourceList).
template <class Record> void readPackageIdentity(Header h, Record* record) {
    record->name = headerGetStringEntry(h, RPMTAG_NAME);
    const long long epoch = headerGetUIntEntry(h, RPMTAG_EPOCH);
    record->epoch = epoch == -1 ? 0 : static_cast<long>(epoch);
    record->version = headerGetStringEntry(h, RPMTAG_VERSION);
    record->release = headerGetStringEntry(h, RPMTAG_RELEASE);
    record->summary = headerGetStringEntry(h, RPMTAG_SUMMARY);
    record->arch = headerGetStringEntry(h, RPMTAG_ARCH);
}

// RPMTAG_SIZE, or RPMTAG_LONGSIZE when SIZE is absent (rpm writes only LONGSIZE for a package
// above 4 GiB); -1 when both are missing.
inline long readPackageSize(Header h) {
    const long long size = headerGetUIntEntry(h, RPMTAG_SIZE);
    return static_cast<long>(size != -1 ? size : headerGetUIntEntry(h, RPMTAG_LONGSIZE));
}
