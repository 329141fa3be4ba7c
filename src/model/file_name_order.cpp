// The order of package file names: by name part, then by version.
#include <rpm/rpmlib.h>

#include <cstring>
#include <string>
#include <string_view>

#include "rpmfunctions.h"

namespace {

// Index of the last character of the name part: the character before the second "-" from the
// end (or before the only "-"), looking no further back than the second character; 0 when
// there is none.
std::size_t namePartEnd(const char* name, std::size_t length) {
    if (length <= 1) return 0;
    std::size_t dash = 0;
    int found = 0;
    for (std::size_t i = length - 1; i >= 1 && found < 2; --i) {
        if (name[i] == '-') {
            dash = i;
            ++found;
        }
    }
    return found ? dash - 1 : 0;
}

signed char folded(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return static_cast<signed char>(c);
}

int versionOrder(std::string_view a, std::string_view b) {
    return rpmvercmp(std::string(a).c_str(), std::string(b).c_str());
}

// The release of "release.arch.rpm": without ".rpm" and the architecture before it; the text
// as it is when it does not end with ".rpm".
std::string_view releaseOf(std::string_view tail) {
    if (!tail.ends_with(".rpm")) return tail;
    tail.remove_suffix(4);
    const std::size_t dot = tail.rfind('.');
    return dot == std::string_view::npos ? tail : tail.substr(0, dot);
}

// Orders two "version-release.arch.rpm" tails as rpm orders builds: by version, then by
// release; equal builds by the whole tail (their architectures). A tail without "-" is compared
// whole.
int buildOrder(std::string_view tail1, std::string_view tail2) {
    const std::size_t dash1 = tail1.find('-'), dash2 = tail2.find('-');
    if (dash1 != std::string_view::npos && dash2 != std::string_view::npos) {
        if (const int version = versionOrder(tail1.substr(0, dash1), tail2.substr(0, dash2)))
            return version;
        if (const int release = versionOrder(releaseOf(tail1.substr(dash1 + 1)),
                                             releaseOf(tail2.substr(dash2 + 1))))
            return release;
    }
    return versionOrder(tail1, tail2);
}

} // namespace

int rpmnamecmp(const char* filename1, const char* filename2, int checkver) {
    const std::size_t length1 = std::strlen(filename1), length2 = std::strlen(filename2);
    const std::size_t end1 = namePartEnd(filename1, length1);
    const std::size_t end2 = namePartEnd(filename2, length2);
    const std::size_t common = end1 < end2 ? end1 : end2;
    for (std::size_t i = 0; i <= common; ++i) {
        const signed char c1 = folded(filename1[i]), c2 = folded(filename2[i]);
        if (c1 != c2) return c1 < c2 ? -1 : 1;
    }
    if (end1 != end2) return end1 < end2 ? -1 : 1;
    // Names that differ only in case are two packages, next to each other.
    if (const int exact = std::memcmp(filename1, filename2, end1 + 1)) return exact < 0 ? -1 : 1;
    if (!checkver) return 0;
    // The rest after the name part and its "-"; a name too short to have one has none.
    const std::size_t rest1 = end1 + 2 < length1 ? end1 + 2 : length1;
    const std::size_t rest2 = end2 + 2 < length2 ? end2 + 2 : length2;
    return buildOrder(filename1 + rest1, filename2 + rest2);
}

int scanrpmnamecmp(const struct dirent** f1, const struct dirent** f2) {
    return rpmnamecmp((*f1)->d_name, (*f2)->d_name, 1);
}
