// The repositories around a page's own.
#include "repository_chain.h"

#include <algorithm>

#include "tarnwick.h"

// Builds the visiting orders by extension: parentsOf feeds ownThenParents, which feeds
// ownParentsThenRest; the pointers still refer to the configuration's own entries.
int archCount(const configTag* ct) {
    int count = 0;
    while (count < ARCHS_PER_REPOSITORY && ct->arch[count] && *ct->arch[count])
        ++count;
    return count;
}

std::vector<const configTag*> parentsOf(const configTag* ct) {
    std::vector<const configTag*> parents;
    // A null slot ends the chain early, even below repository_level.
    for (int i = 0; i < ct->repository_level && i < CHAIN_SIZE && ct->repository[i]; ++i)
        parents.push_back(ct->repository[i]);
    return parents;
}

std::vector<const configTag*> ownThenParents(const configTag* ct) {
    std::vector<const configTag*> chain{ct};
    const std::vector<const configTag*> parents = parentsOf(ct);
    chain.insert(chain.end(), parents.begin(), parents.end());
    return chain;
}

std::vector<const configTag*> ownParentsThenRest(const configTag* ct) {
    std::vector<const configTag*> order = ownThenParents(ct);
    // Skipping those already in order keeps ct and its parents first: with A, B, C configured and
    // A the parent of B, B gives B, A, C.
    for (const configTag* r = firstconfigtag; r; r = r->next)
        if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
    return order;
}
