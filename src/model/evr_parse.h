// Splitting an [epoch:]version[-release] text with the RPM library's parser.
#pragma once

#include <string>

struct EpochVersionRelease {
    bool hasEpoch = false; // the text had "epoch:"; an empty epoch reads as "0"
    std::string epoch;
    std::string version;
    std::string release; // empty when the text has no "-release"
};

// The parts of `evr`; an absent or empty text has no epoch and empty version and release.
// Parses with the RPM library: callers hold rpm_mutex when threads may parse at once.
EpochVersionRelease parseEpochVersionRelease(const char* evr);
