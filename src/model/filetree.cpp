// The per-architecture tree of packaged paths: one node per path component, siblings sorted by
// name, numbered 0, 1, 2 ... per architecture.
#include <algorithm>
#include <cstring>
#include <string>

#include "headerlist.h"
#include "model_records.h"

namespace {

long fileTreeId[ARCHS_PER_REPOSITORY]; // the next id of each architecture

constexpr std::size_t COMPONENT_MAX = 1023;

} // namespace

fileTree* findOrCreateFileTreeBrother(fileTree** first, const char* findname, int arch) {
    fileTree** place = first;
    while (*place) {
        const int order = std::strcmp((*place)->name, findname);
        if (order == 0) return *place;
        if (order > 0) break;
        place = &(*place)->next;
    }
    auto* made = newRecord<fileTree>();
    if (!made) return nullptr;
    made->name = xstrdup(findname);
    made->id = fileTreeId[arch]++;
    made->next = *place;
    *place = made;
    return made;
}

fileTree* findOrCreateFileTreeEntry(fileTree** first, const char* findname, int arch) {
    if (std::strlen(findname) <= 1) return *first;
    fileTree* parent = nullptr;
    fileTree* entry = nullptr;
    const char* component = findname + 1;
    while (true) {
        const char* end = std::strchr(component, '/');
        const std::size_t length = end ? end - component : std::strlen(component);
        const std::string name(component, std::min(length, COMPONENT_MAX));
        entry =
            findOrCreateFileTreeBrother(parent ? &parent->firstchild : first, name.c_str(), arch);
        if (!entry) return nullptr;
        if (parent) entry->parent = parent;
        if (!end) return entry;
        parent = entry;
        component = end + 1;
    }
}
