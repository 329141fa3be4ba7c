// Statistics of a repository's own packages (those of its own chain level) and the orderings
// used to sort arrays of source packages.
#include <cstring>
#include <vector>

#include "headerlist.h"
#include "model_records.h"

namespace {

// The repository's statistics record, made on first use; null when memory runs out.
headerStats* statsOf(configTag* ct) {
    if (!ct->stats) ct->stats = newRecord<headerStats>();
    return ct->stats;
}

// A fresh array holding `items` (at least one slot, so an empty array is not null); null when
// memory runs out.
template <class T> T** copyToArray(const std::vector<T*>& items) {
    auto** array = static_cast<T**>(std::calloc(items.empty() ? 1 : items.size(), sizeof(T*)));
    if (array && !items.empty()) std::memcpy(array, items.data(), items.size() * sizeof(T*));
    return array;
}

} // namespace

int generateHeaderStats(configTag* ct, int arch) {
    headerStats* stats = statsOf(ct);
    if (!stats) return 0;
    std::vector<headerList*> counted;
    int64_t size = 0;
    for (headerList* pkg = ct->headerlist[arch]; pkg; pkg = pkg->next) {
        if (!pkg->sourceheader || pkg->altrepository != ct->repository_level) continue;
        counted.push_back(pkg);
        size += pkg->size;
    }
    stats->headercount[arch] = static_cast<int>(counted.size());
    stats->headersize[arch] = size;
    stats->headerlistvec[arch] = copyToArray(counted);
    return 0;
}

int generateHeaderSourceStats(configTag* ct) {
    headerStats* stats = statsOf(ct);
    if (!stats) return 1;
    std::vector<headerSourceList*> counted;
    int64_t size = 0;
    for (headerSourceList* pkg = ct->headersourcelist; pkg; pkg = pkg->next) {
        if (pkg->altrepository != ct->repository_level) continue;
        counted.push_back(pkg);
        size += pkg->size;
    }
    stats->headersourcecount = static_cast<int>(counted.size());
    stats->headersourcesize = size;
    stats->headersourcelistvec = copyToArray(counted);
    if (!stats->headersourcelistvec) return 1;
    stats->changelog_total = 0;
    for (headerSourceList* pkg : counted) {
        if (pkg->packager && (pkg->packager->role & PACKAGER_ROLE_MAINTAINER))
            pkg->packager->packages_count++;
        for (changeLog* entry = pkg->changelog; entry; entry = entry->next) {
            stats->changelog_total++;
            if (entry->pkg) entry->pkg->changes_count++;
        }
    }
    return 0;
}

int compareSourceHeaderBuildDate(const void* a, const void* b) {
    const auto* first = *static_cast<headerSourceList* const*>(a);
    const auto* second = *static_cast<headerSourceList* const*>(b);
    const long difference = second->buildtime - first->buildtime;
    return difference > 0 ? 1 : difference < 0 ? -1 : 0;
}

int compareGroup(const void* a, const void* b) {
    const auto* first = *static_cast<headerSourceList* const*>(a);
    const auto* second = *static_cast<headerSourceList* const*>(b);
    return std::strcmp(first->group ? first->group : "", second->group ? second->group : "");
}
