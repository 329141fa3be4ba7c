// The repository registry of the process, the lookup of a repository by its tag and the check of
// an architecture name against a repository's list.
#include <cstring>

#include "tarnwick.h"

configTag* firstconfigtag = nullptr;

configTag* findRepositoryByTag(const char* tag) {
    if (!tag) return nullptr;
    for (configTag* ct = firstconfigtag; ct; ct = ct->next)
        if (std::strncmp(ct->tag, tag, 4096) == 0) return ct;
    return nullptr;
}

bool hasArchitecture(const configTag* ct, const char* arch) {
    if (!arch) return false;
    for (const char* configured : ct->arch) {
        if (!configured || !*configured) break;
        if (std::strcmp(configured, arch) == 0) return true;
    }
    return false;
}
