// Comparing a repository's directories with what its databases recorded of them.
#include "update_plan.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "headerlist.h"
#include "package_listing.h"
#include "records_only_update.h"
#include "repository_files.h"
#include "update_records.h"

namespace {

// One directory to compare: the label that its output lines carry, where it lies, and the selector
// that decides which of its entries count as package files.
struct PlannedList {
    std::string label; // "sources" or the architecture
    std::string dir;
    DirentSelector selector;
};

void printList(const configTag* ct, const PreviousRecords& previous, const PlannedList& list,
               std::FILE* out) {
    const PackageListing listing(list.dir.c_str(), list.selector);
    // Stops before any comparison: without a listing `present` would stay empty, and every
    // recorded file would be reported as dropped.
    if (listing.failed()) {
        std::fprintf(out, "%s %s: cannot list %s\n", ct->tag, list.label.c_str(), list.dir.c_str());
        return;
    }
    std::vector<std::string> read, dropped;
    std::set<std::string> present;
    long reused = 0;
    for (int i = 0; i < listing.size(); i++) {
        present.insert(listing.at(i));
        // A file without a record and one whose size or modification time changed both end up in
        // `read`. The call also marks a matching record as confirmed in `previous`, const though
        // it is.
        if (previous.unchanged(list.dir, listedFile(list.dir + listing.at(i), listing.at(i))))
            reused++;
        else
            read.push_back(listing.at(i));
    }
    previous.forEachIn(list.dir, [&](const std::string& file, bool) {
        if (!present.count(file)) dropped.push_back(file);
    });
    std::sort(dropped.begin(), dropped.end());
    std::fprintf(out, "%s %s: %zu to read, %ld to reuse, %zu to drop\n", ct->tag,
                 list.label.c_str(), read.size(), reused, dropped.size());
    for (const std::string& file : read)
        std::fprintf(out, "  read %s\n", file.c_str());
    for (const std::string& file : dropped)
        std::fprintf(out, "  drop %s\n", file.c_str());
}

} // namespace

void printUpdatePlan(const configTag* ct, std::FILE* out) {
    const PreviousRecords previous(ct);
    // The lists are still printed after this line. Unusable records have been cleared, so a
    // directory of 3 packages then shows 3 to read, 0 to reuse and 0 to drop.
    if (!previous.unusable().empty())
        std::fprintf(out, "%s: a full run instead of an update: %s\n", ct->tag,
                     previous.unusable().c_str());
    // List number -1 is the source list and 0 upwards the architectures, which end at the first
    // null or empty name.
    std::vector<PlannedList> lists{{"sources", listDirectoryOf(ct, -1), sourcerpmselector}};
    for (int a = 0; a < ARCHS_PER_REPOSITORY && ct->arch[a] && *ct->arch[a]; a++)
        lists.push_back({ct->arch[a], listDirectoryOf(ct, a), rpmselector});
    for (const PlannedList& list : lists)
        printList(ct, previous, list, out);
    if (!previous.unusable().empty()) return;
    std::string why;
    const bool kept = planRecordsOnly(ct, previous, why).has_value();
    if (kept)
        std::fprintf(out, "%s: builds kept: only the records of package files would change\n",
                     ct->tag);
    else
        std::fprintf(out, "%s: every row would be written and compared: %s\n", ct->tag,
                     why.c_str());
}
