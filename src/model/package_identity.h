// The header values that open both a binary and a source package record.
#pragma once

#include <rpm/rpmtag.h>

#include "rpmfunctions.h"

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
