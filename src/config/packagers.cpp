// The packager registry of the process: packagers in creation order, found by name or alias.
#include <cstdlib>
#include <cstring>

#include "changelog.h"

namespace {

Packager* firstpackager = nullptr;
Packager** lastpackagerNext = &firstpackager; // where the next packager is linked
long packagerListId = 0;                      // the last id handed out

bool answersTo(const Packager* packager, const char* name) {
    if (std::strcmp(packager->name, name) == 0) return true;
    for (const char* alias : packager->alias) {
        if (!alias) break;
        if (std::strcmp(alias, name) == 0) return true;
    }
    return false;
}

} // namespace

Packager* getPackagerByName(const char* name, int create) {
    if (!name) return nullptr;
    for (Packager* packager = firstpackager; packager; packager = packager->next)
        if (answersTo(packager, name)) return packager;
    if (!create) return nullptr;

    auto* packager = static_cast<Packager*>(std::calloc(1, sizeof(Packager)));
    if (!packager) return nullptr;
    packager->name = strdup(name);
    if (!packager->name) {
        std::free(packager);
        return nullptr;
    }
    packager->id = ++packagerListId;
    *lastpackagerNext = packager;
    lastpackagerNext = &packager->next;
    return packager;
}

Packager* firstPackager() {
    return firstpackager;
}
