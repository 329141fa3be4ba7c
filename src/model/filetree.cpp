// The per-architecture tree of packaged paths: one node per path component, siblings sorted by
// name, numbered 0, 1, 2 ... per architecture. The nodes, their names and their provider arrays
// are taken from one arena per architecture (most of a large repository's model, millions of
// small records) and freed together.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "headerlist.h"
#include "model_records.h"
#include "record_arena.h"

namespace {

long fileTreeId[ARCHS_PER_REPOSITORY]; // the next id of each architecture

// The memory of each architecture's tree, used only by that architecture's build and writer.
RecordArena treeMemory[ARCHS_PER_REPOSITORY];

constexpr std::size_t COMPONENT_MAX = 1023;

// Sibling lists longer than this get a sorted index of their entries, so that a directory with
// thousands of entries is not walked from its first entry for each new one.
constexpr int LONG_SIBLING_LIST = 32;

// The index of one long sibling list, valid while the list's head is still `head`: its entries in
// name order, 8 bytes each (the index lives until the architecture is read, and a large tree has
// many directories of a few dozen files).
struct SiblingLookup {
    fileTree* head = nullptr;
    std::vector<fileTree*> byName;
};

bool sortsBefore(const fileTree* entry, const char* name) {
    return std::strcmp(entry->name, name) < 0;
}

// Per architecture, used only by that architecture's build: the long sibling lists, by the
// address of the slot that heads them.
std::unordered_map<fileTree**, SiblingLookup> longLists[ARCHS_PER_REPOSITORY];

// The place (the slot pointing at the first sibling not sorting before `findname`) of the
// walk from `from`; `*steps` counts the entries passed.
fileTree** walkSiblings(fileTree** from, const char* findname, int* steps) {
    fileTree** place = from;
    while (*place && std::strcmp((*place)->name, findname) < 0) {
        place = &(*place)->next;
        ++*steps;
    }
    return place;
}

// The place of `findname` in the long list headed by `first`, through its index; null when the
// list has no valid index.
fileTree** mappedPlace(fileTree** first, const char* findname, int arch) {
    auto found = longLists[arch].find(first);
    if (found == longLists[arch].end()) return nullptr;
    SiblingLookup& lookup = found->second;
    if (lookup.head != *first) { // the list was emptied or changed behind the index
        longLists[arch].erase(found);
        return nullptr;
    }
    const auto after =
        std::lower_bound(lookup.byName.begin(), lookup.byName.end(), findname, sortsBefore);
    return after == lookup.byName.begin() ? first : &(*std::prev(after))->next;
}

void mapLongList(fileTree** first, int arch) {
    SiblingLookup& lookup = longLists[arch][first];
    lookup.head = *first;
    lookup.byName.clear();
    for (fileTree* entry = *first; entry; entry = entry->next)
        lookup.byName.push_back(entry);
}

} // namespace

fileTree* findOrCreateFileTreeRoot(configTag* ct, int arch) {
    fileTree*& root = ct->filetreeroot[arch];
    if (root) return root;
    root = treeMemory[arch].record<fileTree>();
    if (!root) return nullptr;
    root->name = treeMemory[arch].copy("");
    if (!root->name) return nullptr;
    root->id = fileTreeId[arch]++;
    return root;
}

fileTree* findOrCreateFileTreeBrother(fileTree** first, const char* findname, int arch) {
    int steps = 0;
    fileTree** place = mappedPlace(first, findname, arch);
    const bool mapped = place != nullptr;
    if (!mapped) place = walkSiblings(first, findname, &steps);
    if (*place && std::strcmp((*place)->name, findname) == 0) return *place;

    auto* made = treeMemory[arch].record<fileTree>();
    if (!made) return nullptr;
    made->name = treeMemory[arch].copy(findname);
    if (!made->name) return nullptr;
    made->id = fileTreeId[arch]++;
    made->next = *place;
    *place = made;
    if (mapped) {
        SiblingLookup& lookup = longLists[arch][first];
        lookup.byName.insert(
            std::lower_bound(lookup.byName.begin(), lookup.byName.end(), made->name, sortsBefore),
            made);
        lookup.head = *first;
    } else if (steps > LONG_SIBLING_LIST) {
        mapLongList(first, arch);
    }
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

bool addFileTreeProvider(fileTree* entry, headerList* pkg, int arch) {
    const int count = entry->numproviders;
    // The array's capacity is the smallest power of two not below its count: full at 1, 2, 4 ...
    if (count == 0 || (count & (count - 1)) == 0) {
        auto** grown = treeMemory[arch].record<headerList*>(count ? 2 * count : 1);
        if (!grown) return false;
        std::copy(entry->provider, entry->provider + count, grown);
        entry->provider = grown;
    }
    entry->provider[count] = pkg;
    entry->numproviders = count + 1;
    return true;
}

void forgetFileTreeLookups(int arch) {
    longLists[arch] = {};
}

void releaseFileTree(configTag* ct, int arch) {
    for (headerList* pkg = ct->headerlist[arch]; pkg; pkg = pkg->next) {
        for (void* list : {static_cast<void*>(pkg->file), static_cast<void*>(pkg->fileflags),
                           static_cast<void*>(pkg->fileuser), static_cast<void*>(pkg->filegroup)})
            std::free(list);
        pkg->file = nullptr;
        pkg->fileflags = nullptr;
        pkg->fileuser = nullptr;
        pkg->filegroup = nullptr;
        pkg->filenamecount = 0;
    }
    ct->filetree[arch] = nullptr;
    ct->filetreeroot[arch] = nullptr;
    forgetFileTreeLookups(arch);
    treeMemory[arch].release();
    releaseFileOwners(ct, arch);
}
