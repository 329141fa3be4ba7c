// The packager registry of the process: packagers in creation order, found by name or alias
// through an index that holds, for every name and alias, the first packager in list order that
// answers to it.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "changelog.h"

namespace {

Packager* firstpackager = nullptr;
Packager** lastpackagerNext = &firstpackager; // where the next packager is linked
long packagerListId = 0;                      // the last id handed out

// The texts are the registry's own copies, which live until the registry is emptied.
std::unordered_map<std::string_view, Packager*> packagerByName;

// Enters `name` for `packager` unless a packager earlier in the list answers to it already.
void enter(std::string_view name, Packager* packager) {
    const auto [entry, added] = packagerByName.emplace(name, packager);
    if (!added && packager->id < entry->second->id) entry->second = packager;
}

} // namespace

Packager* getPackagerByName(const char* name, int create) {
    if (!name) return nullptr;
    if (const auto found = packagerByName.find(name); found != packagerByName.end())
        return found->second;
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
    enter(packager->name, packager);
    return packager;
}

bool addPackagerAlias(Packager* packager, char* alias) {
    for (char*& slot : packager->alias) {
        if (slot) continue;
        slot = alias;
        enter(alias, packager);
        return true;
    }
    return false;
}

Packager* firstPackager() {
    return firstpackager;
}

void forgetPackagers() {
    packagerByName.clear();
    for (Packager* packager = firstpackager; packager;) {
        Packager* next = packager->next;
        for (char* alias : packager->alias)
            std::free(alias);
        std::free(packager->name);
        std::free(packager);
        packager = next;
    }
    firstpackager = nullptr;
    lastpackagerNext = &firstpackager;
    packagerListId = 0;
}
