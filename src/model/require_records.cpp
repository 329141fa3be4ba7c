// The Require records of a package.
#include "require_records.h"

#include <cstdlib>

#include "headerlist.h"
#include "model_records.h"

// Builds the records from parallel arrays, joined by index: `names` and `flags` need at least
// `count` entries, but with a `count` of 0 neither is read and both may be null.
bool makeRequireRecords(char** names, const std::uint32_t* flags, char** versions, int count,
                        Require*** require, int* requirecount) {
    *require = static_cast<Require**>(std::calloc(count ? count : 1, sizeof(Require*)));
    if (!*require) return false;
    for (int j = 0; j < count; j++) {
        auto* record = newRecord<Require>();
        if (!record) return false;
        record->name = names[j];
        record->flags = flags[j];
        record->version = versions ? versions[j] : nullptr;
        (*require)[j] = record;
    }
    *requirecount = count;
    return true;
}
