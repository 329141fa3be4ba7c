// The repository registry of the process and the lookup of a repository by its tag.
#include <cstring>

#include "tarnwick.h"

configTag* firstconfigtag = nullptr;

configTag* findRepositoryByTag(const char* tag) {
    if (!tag) return nullptr;
    for (configTag* ct = firstconfigtag; ct; ct = ct->next)
        if (std::strncmp(ct->tag, tag, 4096) == 0) return ct;
    return nullptr;
}
