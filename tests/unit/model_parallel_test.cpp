// Building the architectures in parallel threads gives the same model as building them one by
// one.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "model_test_repositories.h"
#include "stderr_capture.h"

namespace {

// Builds the same repositories twice, once with BuildThreads::Serial and once with
// BuildThreads::Parallel, and walks both configTag results in step. For each architecture it
// compares packages, capabilities, file tree and statistics, and after that the source packages.
// The two models share no entries, so linked entries are compared through key strings that also
// give null pointers a text. Ids that go on from build to build are compared as offsets from the
// lowest id of their list or tree, while capability ids are only checked for being unique.
std::string text(const char* s) {
    return s ? s : "(null)";
}

std::string sourceKey(const headerSourceList* s) {
    return s ? text(s->name) + "-" + text(s->version) + "-" + text(s->release) + "@" +
                   std::to_string(s->altrepository)
             : "(none)";
}

// The repository number is part of the key, so the same name, version and release from two
// repositories stay distinct. A null pointer gives "(none)", so two links that both end a chain
// compare equal.
std::string packageKey(const headerList* p) {
    return p ? text(p->name) + "-" + text(p->version) + "-" + text(p->release) + "@" +
                   std::to_string(p->altrepository)
             : "(none)";
}

// The lowest owner ids of the two builds of one architecture: the id counters go on from build
// to build, so ids are compared as offsets from these.
struct OwnerBase {
    long user[2];
    long group[2];
};

// The whole list is scanned because it is sorted by name, not by id: a name created later can
// stand at the head with a higher id. An empty list gives 0.
template <class Owner> long lowestOwnerId(const Owner* entry) {
    long lowest = entry ? entry->id : 0;
    for (; entry; entry = entry->next)
        lowest = std::min(lowest, entry->id);
    return lowest;
}

// Compares two packages field by field; tree entries and capabilities by what they name.
void expectSamePackage(const headerList* a, const headerList* b, const OwnerBase& ownerBase) {
    const std::string where = packageKey(a);
    EXPECT_EQ(packageKey(a), packageKey(b));
    EXPECT_EQ(a->epoch, b->epoch) << where;
    EXPECT_EQ(text(a->summary), text(b->summary)) << where;
    EXPECT_EQ(text(a->group), text(b->group)) << where;
    EXPECT_EQ(text(a->description), text(b->description)) << where;
    EXPECT_EQ(text(a->sourcename), text(b->sourcename)) << where;
    EXPECT_EQ(text(a->arch), text(b->arch)) << where;
    EXPECT_EQ(a->size, b->size) << where;
    EXPECT_EQ(sourceKey(a->sourceheader), sourceKey(b->sourceheader)) << where;
    EXPECT_EQ(packageKey(a->nextbrother), packageKey(b->nextbrother)) << where;
    // The loop below indexes both packages by the count of a, so unequal counts must stop here.
    // ASSERT leaves only this function: the rest of this package is skipped and the caller goes on
    // with the next one.
    ASSERT_EQ(a->providecount, b->providecount) << where;
    for (int j = 0; j < a->providecount; j++) {
        EXPECT_EQ(text(a->providename[j]), text(b->providename[j])) << where;
        EXPECT_EQ(a->provideflags[j], b->provideflags[j]) << where;
        EXPECT_EQ(text(a->provideversion[j]), text(b->provideversion[j])) << where;
        EXPECT_EQ(text(a->provided[j]->name), text(b->provided[j]->name)) << where;
    }
    ASSERT_EQ(a->obsoletecount, b->obsoletecount) << where;
    ASSERT_EQ(a->requirecount, b->requirecount) << where;
    for (int j = 0; j < a->requirecount; j++) {
        EXPECT_EQ(text(a->require[j]->name), text(b->require[j]->name)) << where;
        EXPECT_EQ(a->require[j]->flags, b->require[j]->flags) << where;
        EXPECT_EQ(text(a->require[j]->version), text(b->require[j]->version)) << where;
    }
    ASSERT_EQ(a->filenamecount, b->filenamecount) << where;
    for (int i = 0; i < a->filenamecount; i++) {
        // The full path is compared, so files with the same last component in different
        // directories do not pass as equal.
        EXPECT_EQ(model_test::treePath(a->file[i]), model_test::treePath(b->file[i])) << where;
        EXPECT_EQ(a->fileflags[i], b->fileflags[i]) << where;
        EXPECT_EQ(text(a->fileuser[i]->name), text(b->fileuser[i]->name)) << where;
        // Index 0 of the base belongs to a, index 1 to b. If the lowest user ids are 1 and 8, for
        // example, ids 3 and 10 both give offset 2 and match.
        EXPECT_EQ(a->fileuser[i]->id - ownerBase.user[0], b->fileuser[i]->id - ownerBase.user[1])
            << where;
        EXPECT_EQ(text(a->filegroup[i]->name), text(b->filegroup[i]->name)) << where;
        EXPECT_EQ(a->filegroup[i]->id - ownerBase.group[0],
                  b->filegroup[i]->id - ownerBase.group[1])
            << where;
    }
}

// The keys keep the order of the array, so the same providers in another order count as a
// difference.
std::vector<std::string> providerKeys(headerList* const* providers, int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; i++)
        keys.push_back(packageKey(providers[i]));
    return keys;
}

// Compares the trees below two sibling lists: names, providers and ids (each tree's ids
// counted from its own first id, since the counters go on from build to build).
void expectSameTree(const fileTree* a, const fileTree* b, long aBase, long bBase) {
    for (; a && b; a = a->next, b = b->next) {
        const std::string where = model_test::treePath(a);
        EXPECT_EQ(where, model_test::treePath(b));
        EXPECT_EQ(a->id - aBase, b->id - bBase) << where;
        EXPECT_EQ(providerKeys(a->provider, a->numproviders),
                  providerKeys(b->provider, b->numproviders))
            << where;
        // Children are compared before the next sibling, against the same two bases, because the
        // ids are counted through the whole tree and not per directory.
        expectSameTree(a->firstchild, b->firstchild, aBase, bBase);
    }
    // The loop ends as soon as one list runs out, so at least one pointer is null here; the check
    // fails if the other list still has entries.
    EXPECT_EQ(a == nullptr, b == nullptr);
}

long lowestId(const fileTree* entry) {
    long lowest = entry ? entry->id : 0;
    // An entry without children offers its own id. Calling lowestId on a null child would give 0
    // and wrongly pull the minimum down.
    for (; entry; entry = entry->next)
        lowest = std::min(
            {lowest, entry->id, entry->firstchild ? lowestId(entry->firstchild) : entry->id});
    return lowest;
}

// The ids set is shared by both builds and all compared architectures, since capability ids come
// from one common counter. Offsets would not do here: parallel threads may draw from that counter
// in any interleaving.
void expectSameCapabilities(providedList** a, providedList** b, std::set<long>& ids) {
    std::vector<const providedList*> aEntries, bEntries;
    // Slot 0 is the head of the full list; the other slots only point into it and are compared at
    // the end.
    for (const providedList* p = a[0]; p; p = p->next)
        aEntries.push_back(p);
    for (const providedList* p = b[0]; p; p = p->next)
        bEntries.push_back(p);
    ASSERT_EQ(aEntries.size(), bEntries.size());
    for (size_t i = 0; i < aEntries.size(); i++) {
        const providedList* x = aEntries[i];
        const providedList* y = bEntries[i];
        EXPECT_STREQ(x->name, y->name);
        EXPECT_EQ(x->flags, y->flags) << x->name;
        EXPECT_EQ(providerKeys(x->provider, x->numproviders),
                  providerKeys(y->provider, y->numproviders))
            << x->name;
        // A differing provider count is reported above without stopping, so the loop stays within
        // the shorter version array.
        for (int v = 0; v < x->numproviders && v < y->numproviders; v++)
            EXPECT_STREQ(x->version[v], y->version[v]) << x->name;
        EXPECT_TRUE(ids.insert(x->id).second) << "capability id " << x->id << " twice";
        EXPECT_TRUE(ids.insert(y->id).second) << "capability id " << y->id << " twice";
    }
    for (int k = 1; k < PROVIDED_INDEX_SLOTS; k++)
        EXPECT_EQ(text(a[k] ? a[k]->name : nullptr), text(b[k] ? b[k]->name : nullptr));
}

TEST(ParallelBuild, GivesTheSameModelAsTheSerialBuild) {
    const std::string& root = model_test::repositoryRoot();
    ASSERT_FALSE(root.empty()) << "the test repositories could not be built";
    auto* serial = model_test::keepUntilExit(new model_test::Repositories(root));
    auto* parallel = model_test::keepUntilExit(new model_test::Repositories(root));
    {
        StderrCapture quiet;
        ASSERT_EQ(buildRepositoryModel(&serial->devel, 1, 1, BuildThreads::Serial), 0);
        ASSERT_EQ(buildRepositoryModel(&parallel->devel, 1, 1, BuildThreads::Parallel), 0);
    }
    configTag& a = serial->devel;
    configTag& b = parallel->devel;

    std::set<long> capabilityIds;
    for (int arch = 0; arch < 2; arch++) {
        // Adds the architecture to failure messages from the helpers, whose own texts name only
        // the package, path or capability.
        SCOPED_TRACE(a.arch[arch]);
        const headerList* x = a.headerlist[arch];
        const headerList* y = b.headerlist[arch];
        int count = 0;
        // Computed anew for each architecture, because owner ids are counted per architecture.
        const OwnerBase ownerBase{
            {lowestOwnerId(a.fileuserlist[arch]), lowestOwnerId(b.fileuserlist[arch])},
            {lowestOwnerId(a.filegrouplist[arch]), lowestOwnerId(b.filegrouplist[arch])}};
        for (; x && y; x = x->next, y = y->next, count++)
            expectSamePackage(x, y, ownerBase);
        EXPECT_TRUE(x == nullptr && y == nullptr) << "lists of different lengths";
        // Two empty lists would also compare equal, so the test insists on a model with some
        // content.
        EXPECT_GT(count, 5);
        expectSameCapabilities(a.providedlist_idx[arch], b.providedlist_idx[arch], capabilityIds);
        expectSameTree(a.filetree[arch], b.filetree[arch], lowestId(a.filetree[arch]),
                       lowestId(b.filetree[arch]));
        EXPECT_EQ(a.stats->headercount[arch], b.stats->headercount[arch]);
        EXPECT_EQ(a.stats->headersize[arch], b.stats->headersize[arch]);
        // Compares the vector slot by slot, so the order of the packages in it matters as well as
        // their number.
        for (int i = 0; i < a.stats->headercount[arch]; i++)
            EXPECT_EQ(packageKey(a.stats->headerlistvec[arch][i]),
                      packageKey(b.stats->headerlistvec[arch][i]));
    }
    EXPECT_EQ(a.stats->headersourcecount, b.stats->headersourcecount);
    EXPECT_EQ(a.stats->headersourcesize, b.stats->headersourcesize);
    EXPECT_EQ(a.stats->changelog_total, b.stats->changelog_total);

    // Each source package's children per architecture are the same.
    const headerSourceList* s = a.headersourcelist;
    const headerSourceList* t = b.headersourcelist;
    // The source list is common to all architectures, so it is walked once, with the first child
    // of each architecture checked inside.
    for (; s && t; s = s->next, t = t->next) {
        EXPECT_EQ(sourceKey(s), sourceKey(t));
        for (int arch = 0; arch < 2; arch++)
            EXPECT_EQ(packageKey(s->firstchild[arch]), packageKey(t->firstchild[arch]));
    }
    EXPECT_TRUE(s == nullptr && t == nullptr);
}

} // namespace
