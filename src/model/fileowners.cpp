// The per-architecture sorted lists of file owner user and group names, numbered from 1.
#include <cstdlib>
#include <cstring>

#include "headerlist.h"
#include "model_records.h"

namespace {

long fileUserId[ARCHS_PER_REPOSITORY];  // last user id of each architecture
long fileGroupId[ARCHS_PER_REPOSITORY]; // last group id of each architecture

// The entry named `name` of the sorted list at `*first`, made with the next id of `lastId`
// when missing; null when memory runs out.
template <class Owner> Owner* findOrCreateOwnerName(Owner** first, const char* name, long& lastId) {
    Owner** place = first;
    while (*place) {
        const int order = std::strcmp((*place)->name, name);
        if (order == 0) return *place;
        if (order > 0) break;
        place = &(*place)->next;
    }
    auto* made = newRecord<Owner>();
    if (!made) return nullptr;
    made->name = xstrdup(name);
    made->id = ++lastId;
    made->next = *place;
    *place = made;
    return made;
}

// Frees the list at `*first` with its names.
template <class Owner> void releaseOwnerNames(Owner** first) {
    for (Owner* owner = *first; owner;) {
        Owner* next = owner->next;
        std::free(owner->name);
        std::free(owner);
        owner = next;
    }
    *first = nullptr;
}

} // namespace

fileUserList* findOrCreateFileUserListEntry(fileUserList** first, const char* name, int arch) {
    return findOrCreateOwnerName(first, name, fileUserId[arch]);
}

fileGroupList* findOrCreateFileGroupListEntry(fileGroupList** first, const char* name, int arch) {
    return findOrCreateOwnerName(first, name, fileGroupId[arch]);
}

void releaseFileOwners(configTag* ct, int arch) {
    releaseOwnerNames(&ct->fileuserlist[arch]);
    releaseOwnerNames(&ct->filegrouplist[arch]);
}
