// Selectors of directory entries for binary and source package scans.
#include <cstring>

#include "log.h"
#include "rpmfunctions.h"

namespace {

// Whether the entry is a regular file (scansdir gives a symbolic link the type of the file it
// leads to); a link that leads to no file is left out and counted, other kinds silently.
bool isRegularFile(const struct dirent* entry) {
    if (entry->d_type == DT_LNK)
        logskip(LogSkip::DanglingLink, "file %s is a dangling symbolic link; skipping.",
                entry->d_name);
    return entry->d_type == DT_REG;
}

} // namespace

int rpmselector(const struct dirent* entry) {
    if (!isRegularFile(entry)) return 0;
    if (!std::strstr(entry->d_name, ".rpm")) {
        logskip(LogSkip::NotBinaryPackage, "file %s has not rpm extension; skipping.",
                entry->d_name);
        return 0;
    }
    if (std::strstr(entry->d_name, ".src.rpm")) {
        logskip(LogSkip::NotBinaryPackage, "file %s looks like a source RPM; skipping.",
                entry->d_name);
        return 0;
    }
    return 1;
}

int sourcerpmselector(const struct dirent* entry) {
    if (!isRegularFile(entry)) return 0;
    if (!std::strstr(entry->d_name, ".src.rpm")) {
        logskip(LogSkip::NotSourcePackage, "file %s has not src.rpm extension; skipping.",
                entry->d_name);
        return 0;
    }
    return 1;
}
