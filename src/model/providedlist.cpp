// The per-architecture list of provided capabilities, sorted by name, with its 20-slot index.
#include <cstring>

#include "headerlist.h"
#include "model_records.h"

int providedListCount[ARCHS_PER_REPOSITORY];
std::atomic<long> providedListId{0};

void cleanProvidedListIndex(configTag* ct, int arch) {
    for (providedList*& slot : ct->providedlist_idx[arch])
        slot = nullptr;
    ct->filetree[arch] = nullptr;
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

} // namespace

providedList* findOrCreateProvidedListEntry(providedList** idx, const char* findname, int create,
                                            int arch) {
    providedList* before = nullptr;
    providedList* entry = walkStart(idx, findname);
    while (entry) {
        const int order = std::strcmp(entry->name, findname);
        if (order == 0) return entry;
        if (order > 0) break;
        before = entry;
        entry = entry->next;
    }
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
    return made;
}
