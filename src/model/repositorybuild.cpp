// Building the whole model of one repository: the source list, every architecture's binary
// list (one thread per architecture when asked), then the statistics.
#include <system_error>
#include <thread>
#include <vector>

#include "headerlist.h"

namespace {

int configuredArchitectures(const configTag* ct) {
    int count = 0;
    while (count < ARCHS_PER_REPOSITORY && ct->arch[count])
        count++;
    return count;
}

// Builds the binary list of every architecture; each writes only its own result slot.
void buildBinaryLists(configTag* ct, int incremental, BuildThreads threads,
                      std::vector<int>& results) {
    std::vector<std::thread> workers;
    for (int arch = 0; arch < static_cast<int>(results.size()); arch++) {
        const auto build = [ct, incremental, arch, &results] {
            results[arch] = generateHeaderList(ct, arch, incremental);
        };
        if (threads == BuildThreads::Serial) {
            build();
            continue;
        }
        try {
            workers.emplace_back(build);
        } catch (const std::system_error&) {
            build(); // no thread to be had: build it here
        }
    }
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace

int buildRepositoryModel(configTag* ct, int mode, int incremental, BuildThreads threads) {
    if (generateSourceHeaderList(ct, mode, incremental) != 0) return 1;
    std::vector<int> results(configuredArchitectures(ct), 0);
    buildBinaryLists(ct, incremental, threads, results);
    for (int arch = 0; arch < static_cast<int>(results.size()); arch++)
        if (results[arch] != 0) return 1;
    for (int arch = 0; arch < static_cast<int>(results.size()); arch++)
        generateHeaderStats(ct, arch);
    return generateHeaderSourceStats(ct);
}
