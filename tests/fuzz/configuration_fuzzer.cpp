// Fuzzer of the configuration reader: the input is a configuration file. A reading either fails
// (null, or the process would exit with status 1) or leaves a registry that keeps its
// invariants: every record complete, chains of repositories read before ending with the record
// itself, architecture lists of blank-free names ended by a null entry or after the fifth.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "allocation_scope.h"
#include "fuzz_check.h"
#include "input_file.h"
#include "tarnwick.h"

namespace {

const InputFile* configurationFile;

// Frees the registry of the input read, as a reading of the next input would.
struct RegistryFreed {
    RegistryFreed() = default;
    RegistryFreed(const RegistryFreed&) = delete;
    RegistryFreed& operator=(const RegistryFreed&) = delete;
    ~RegistryFreed() { free_configuration(); }
};

bool isEarlierRecord(const configTag* record, const configTag* ct) {
    for (const configTag* earlier = firstconfigtag; earlier != ct; earlier = earlier->next)
        if (earlier == record) return true;
    return false;
}

void checkArchitectures(char* const arch[ARCHS_PER_REPOSITORY]) {
    int i = 0;
    for (; i < ARCHS_PER_REPOSITORY && arch[i]; i++)
        FUZZ_CHECK(arch[i][0] && !std::strchr(arch[i], ' '));
    for (; i < ARCHS_PER_REPOSITORY; i++)
        FUZZ_CHECK(!arch[i]);
}

void checkRegistry(const configTag* head) {
    FUZZ_CHECK(head == firstconfigtag);
    const configDefaults* defaults = head->configdefaults;
    FUZZ_CHECK(defaults && defaults->arch[0]);
    for (const configTag* ct = head; ct; ct = ct->next) {
        FUZZ_CHECK(ct->configdefaults == defaults);
        FUZZ_CHECK(ct->tag && ct->repository_dir && ct->repository_source_dir && ct->description);
        FUZZ_CHECK(ct->repository_level >= 0 && ct->repository_level <= MAX_PARENTS);
        // PARENT finds the sections read so far, the one being read included.
        for (int i = 0; i < ct->repository_level; i++)
            FUZZ_CHECK(ct->repository[i] == ct || isEarlierRecord(ct->repository[i], ct));
        FUZZ_CHECK(ct->repository[ct->repository_level] == ct);
        if (ct->repository_level < MAX_PARENTS)
            FUZZ_CHECK(!ct->repository[ct->repository_level + 1]);
        checkArchitectures(ct->arch);
        const configTag* found = findRepositoryByTag(ct->tag);
        FUZZ_CHECK(found && std::strcmp(found->tag, ct->tag) == 0 && !isEarlierRecord(ct, found));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    configurationFile = new InputFile("tarnwick.conf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = configurationFile->write(data, size);
    try {
        const AllocationScope scope; // frees what the reading left beyond its registry
        const RegistryFreed freed;   // before the scope closes, also after an exit
        if (const configTag* head = read_configuration(path)) checkRegistry(head);
    } catch (const ExitCalled& exited) {
        FUZZ_CHECK(exited.status == 1);
    }
    return 0;
}
