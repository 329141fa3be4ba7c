// The per-architecture list of provided capabilities, sorted by name, with its 20-slot index.
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>

#include "headerlist.h"
#include "model_records.h"

int providedListCount[ARCHS_PER_REPOSITORY];
std::atomic<long> providedListId{0};

void cleanProvidedListIndex(configTag* ct, int arch) {
    for (providedList*& slot : ct->providedlist_idx[arch])
        slot = nullptr;
    ct->filetree[arch] = nullptr;
    ct->filetreeroot[arch] = nullptr;
    providedListCount[arch] = 0;
}

void createProvidedListIndex(providedList** idx, int arch) {
    const int count = providedListCount[arch];
    if (count <= PROVIDED_INDEX_SLOTS || !idx[0]) return;
    const int step = count / PROVIDED_INDEX_SLOTS;
    providedList* entry = idx[0];
    for (int slot = 1; slot < PROVIDED_INDEX_SLOTS; slot++) {
        for (int moved = 0; moved < step && entry; moved++)
            entry = entry->next;
        if (!entry) return;
        idx[slot] = entry;
    }
}

namespace {

// The slot to start the walk from: the head without an index, else the last slot found by
// bisection whose name sorts before `findname` (or the head).
providedList* walkStart(providedList** idx, const char* findname) {
    if (!idx[1]) return idx[0];
    int idxbot = 0;
    int idxtop = PROVIDED_INDEX_SLOTS;
    while (idxtop - idxbot > 1) {
        const int i = (idxtop + idxbot) / 2;
        const int order = idx[i] ? std::strcmp(idx[i]->name, findname) : 1;
        if (order > 0) {
            idxtop = i;
        } else if (order == 0) {
            idxtop = i;
            idxbot = i - 1;
        } else {
            idxbot = i;
        }
    }
    return idx[idxbot];
}

// While an architecture's list is being built its index is absent. Lookups then go through an
// ordered map of the list's names instead of walking from the head each time: one map per
// architecture, used only by that architecture's build, rebuilt from the list when it was made
// for other slots or the head moved without it. The list, slots, ids and counts come out as a
// walk from the head leaves them.
struct BuildLookup {
    providedList** idx = nullptr; // the slots it was made for
    providedList* head = nullptr; // their slot 0 when last used
    std::map<std::string_view, providedList*> byName;
};

BuildLookup buildLookup[ARCHS_PER_REPOSITORY];

BuildLookup& lookupFor(providedList** idx, int arch) {
    BuildLookup& lookup = buildLookup[arch];
    if (lookup.idx != idx || lookup.head != idx[0]) {
        lookup.byName.clear();
        for (providedList* p = idx[0]; p; p = p->next)
            lookup.byName.emplace_hint(lookup.byName.end(), p->name, p);
        lookup.idx = idx;
        lookup.head = idx[0];
    }
    return lookup;
}

// The entry named `findname`, or null with `*before` set to the entry after which it belongs
// (null: at the head).
providedList* findInList(providedList** idx, const char* findname, int arch,
                         providedList** before) {
    *before = nullptr;
    if (!idx[1]) {
        const BuildLookup& lookup = lookupFor(idx, arch);
        auto place = lookup.byName.lower_bound(findname);
        if (place != lookup.byName.end() && place->first == findname) return place->second;
        if (place != lookup.byName.begin()) *before = std::prev(place)->second;
        return nullptr;
    }
    for (providedList* entry = walkStart(idx, findname); entry; entry = entry->next) {
        const int order = std::strcmp(entry->name, findname);
        if (order == 0) return entry;
        if (order > 0) break;
        *before = entry;
    }
    return nullptr;
}

} // namespace

providedList* findOrCreateProvidedListEntry(providedList** idx, const char* findname, int create,
                                            int arch) {
    providedList* before = nullptr;
    if (providedList* found = findInList(idx, findname, arch, &before)) return found;
    if (!create) return nullptr;

    auto* made = newRecord<providedList>();
    if (!made) return nullptr;
    made->name = xstrdup(findname);
    made->id = providedListId.fetch_add(1) + 1;
    providedListCount[arch]++;
    if (before) {
        made->next = before->next;
        before->next = made;
    } else {
        made->next = idx[0];
        idx[0] = made;
    }
    BuildLookup& lookup = buildLookup[arch];
    if (lookup.idx == idx) {
        lookup.byName.emplace(made->name, made);
        lookup.head = idx[0];
    }
    return made;
}
