// The epoch-version-release parser: the RPM library's rpmver objects turned into plain texts.
#include "evr_parse.h"

#include <rpm/rpmver.h>

#include <memory>
#include <type_traits>

namespace {

// Parses into a library-owned object, copies its parts into strings and frees it on return through
// the smart pointer's deleter.
struct VersionRelease {
    void operator()(rpmver v) const { rpmverFree(v); }
};
using Version = std::unique_ptr<std::remove_pointer_t<rpmver>, VersionRelease>;

std::string textOrEmpty(const char* s) {
    return s ? s : "";
}

} // namespace

EpochVersionRelease parseEpochVersionRelease(const char* evr) {
    EpochVersionRelease parts;
    const Version parsed(rpmverParse(evr));
    // Text the library rejects yields the default parts: no epoch, empty strings.
    if (!parsed) return parts;
    // Null means no epoch was given; textOrEmpty would hide that, so hasEpoch records it.
    const char* epoch = rpmverE(parsed.get());
    parts.hasEpoch = epoch != nullptr;
    parts.epoch = textOrEmpty(epoch);
    parts.version = textOrEmpty(rpmverV(parsed.get()));
    parts.release = textOrEmpty(rpmverR(parsed.get()));
    return parts;
}
