// Numbering a repository's source packages and packagers from 1.
#include "source_numbers.h"

#include <algorithm>
#include <vector>

#include "headerlist.h"

namespace {

// 1, 2, 3 … for `items` in the order of their ids.
template <class Item>
std::unordered_map<const Item*, long> numbered(std::vector<const Item*> items) {
    // Sorting by id brings repeats of one item together, which std::unique needs. Items with the
    // ids 7, 3 and 7 become 3 and 7, numbered 1 and 2.
    std::sort(items.begin(), items.end(),
              [](const Item* a, const Item* b) { return a->id < b->id; });
    items.erase(std::unique(items.begin(), items.end()), items.end());
    std::unordered_map<const Item*, long> numbers;
    // The size is taken before the item is added, so the first one gets 1 and 0 stays free.
    for (const Item* item : items)
        numbers.emplace(item, static_cast<long>(numbers.size()) + 1);
    return numbers;
}

} // namespace

// Packagers are gathered with repeats, which numbered() drops. Null ones are left out, since of()
// answers 0 for them without a lookup.
SourceNumbers::SourceNumbers(const headerSourceList* list) {
    std::vector<const headerSourceList*> sources;
    std::vector<const Packager*> packagers;
    for (const headerSourceList* source = list; source; source = source->next) {
        sources.push_back(source);
        if (source->packager) packagers.push_back(source->packager);
        for (const changeLog* entry = source->changelog; entry; entry = entry->next)
            if (entry->pkg) packagers.push_back(entry->pkg);
    }
    sources_ = numbered(std::move(sources));
    packagers_ = numbered(std::move(packagers));
}
