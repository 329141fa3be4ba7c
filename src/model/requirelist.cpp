// Merging and closing the sorted lists of required binary packages.
#include "requirelist.h"

#include <cstring>

#include "headerlist.h"
#include "model_records.h"

// Merges name-sorted lists in one forward pass, and builds a package's closure by merging in the
// lists of the packages it requires, with the `recursed` mark ending cycles.
requireList* mergeRequireLists(requireList* base, requireList* insert) {
    requireList* head = base;
    requireList* cursor = base;
    requireList* passed = nullptr; // the entry before the cursor
    for (const requireList* entry = insert; entry; entry = entry->next) {
        const char* name = entry->header->name;
        while (cursor && std::strcmp(cursor->header->name, name) <= 0) {
            passed = cursor;
            cursor = cursor->next;
        }
        // The walk steps past equal names, so a duplicate sits at `passed`, not `cursor`: with
        // base a, c and insert b, c, b is linked before c, then c is skipped.
        if (passed && std::strcmp(passed->header->name, name) == 0) continue;
        auto* made = newRecord<requireList>();
        if (!made) return head;
        made->header = entry->header;
        made->next = cursor;
        if (passed)
            passed->next = made;
        else
            head = made;
        passed = made;
    }
    return head;
}

requireList* recurseRequireList(headerList* headerlist) {
    if (headerlist->recursed > 1) return headerlist->requirelist;
    // Marked before the loop so that a cycle ends: if A needs B and B needs A, B takes A's current
    // list instead of recursing.
    headerlist->recursed = 1;
    for (requireList* entry = headerlist->requirelist; entry; entry = entry->next) {
        headerList* required = entry->header;
        requireList* its =
            required->recursed > 0 ? required->requirelist : recurseRequireList(required);
        // The list grows while it is walked: entries placed after `entry` are still visited, those
        // placed before it are not.
        headerlist->requirelist = mergeRequireLists(headerlist->requirelist, its);
    }
    return headerlist->requirelist;
}

int printRequireList(FILE* f, const requireList* requirelist) {
    for (const requireList* entry = requirelist; entry; entry = entry->next)
        std::fprintf(f, "%s ", entry->header->name);
    return 0;
}
