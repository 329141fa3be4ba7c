// Selectors of directory entries for binary and source package scans.
#include <cstring>

#include "log.h"
#include "rpmfunctions.h"

int rpmselector(const struct dirent* entry) {
    if (entry->d_type != DT_REG) return 0;
    if (!std::strstr(entry->d_name, ".rpm")) {
        logmsg(LOGMSG_WARNING, "file %s has not rpm extension; skipping.", entry->d_name);
        return 0;
    }
    if (std::strstr(entry->d_name, ".src.rpm")) {
        logmsg(LOGMSG_WARNING, "file %s looks like a source RPM; skipping.", entry->d_name);
        return 0;
    }
    return 1;
}

int sourcerpmselector(const struct dirent* entry) {
    if (entry->d_type != DT_REG) return 0;
    if (!std::strstr(entry->d_name, ".src.rpm")) {
        logmsg(LOGMSG_WARNING, "file %s has not src.rpm extension; skipping.", entry->d_name);
        return 0;
    }
    return 1;
}
