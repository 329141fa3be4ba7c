// Warnings and rebuild notes of a source package: distinct entries in the order first added.
#include <cstring>

#include "headerlist.h"
#include "model_records.h"

namespace {

// Appends a note made by `make` to the list at `*first` unless `matches` finds one. Returns the
// matching note, else the head of the list; null when memory runs out.
template <class Note, class Matches, class Fill>
Note* addDistinctNote(Note** first, Matches matches, Fill fill) {
    Note** place = first;
    for (; *place; place = &(*place)->next)
        if (matches(**place)) return *place;
    auto* made = newRecord<Note>();
    if (!made) return nullptr;
    fill(*made);
    *place = made;
    return *first;
}

} // namespace

warningList* addWarning(headerSourceList* pkg, const char* text) {
    if (!pkg) return nullptr;
    return addDistinctNote(
        &pkg->firstwarning, [&](const warningList& w) { return std::strcmp(w.text, text) == 0; },
        [&](warningList& w) { w.text = xstrdup(text); });
}

rebuildList* addRebuild(headerSourceList* pkg, headerSourceList* sourceheader,
                        headerList* provider) {
    if (!pkg) return nullptr;
    return addDistinctNote(
        &pkg->firstrebuild,
        [&](const rebuildList& r) {
            return r.sourceheader == sourceheader && r.provider == provider;
        },
        [&](rebuildList& r) {
            r.sourceheader = sourceheader;
            r.provider = provider;
        });
}
