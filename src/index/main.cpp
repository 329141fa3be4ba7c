// ovelyn-index: writes the repository databases the CGI reads, and the spec files beside them,
// from the distribution's package directories. See command_line.h for its command line.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "command_line.h"
#include "log.h"
#include "repository_index.h"
#include "repository_selection.h"
#include "rpmfunctions.h"
#include "summary_line.h"
#include "tarnwick.h"
#include "update_plan.h"

namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usageError(const std::string& error) {
    std::fprintf(stderr, "ovelyn-index: %s\n", error.c_str());
    std::fprintf(stderr, "Try 'ovelyn-index --help' for more information.\n");
    return EXIT_USAGE;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), OVELYN_CONFIG_FILE,
                         static_cast<int>(std::thread::hardware_concurrency()));
    switch (line.action) {
    case CommandLine::Action::Help:
        std::printf(USAGE_TEXT, OVELYN_CONFIG_FILE);
        return EXIT_WRITTEN;
    case CommandLine::Action::Version:
        std::printf("ovelyn-index %s\n", OVELYN_VERSION);
        return EXIT_WRITTEN;
    case CommandLine::Action::UsageError:
        return usageError(line.error);
    case CommandLine::Action::Index:
        break;
    }
    const IndexOptions& options = line.options;
    configTag* first = read_configuration(options.configFile.c_str());
    if (!first) {
        std::fprintf(stderr, "ovelyn-index: cannot read the configuration file %s\n",
                     options.configFile.c_str());
        return EXIT_FAILED;
    }
    std::string unknown;
    const std::vector<configTag*> repositories = selectRepositories(first, options.tags, unknown);
    if (!unknown.empty())
        return usageError("no repository '" + unknown + "' in " + options.configFile);

    // Each database connection is used by one task at a time, so the library's own serialisation
    // is not needed; its allocation statistics would take one global lock on every allocation.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    log_debug_set(options.verbose ? 1 : 0);
    log_shown_set(options.quiet     ? LogShown::Quiet
                  : options.verbose ? LogShown::Verbose
                                    : LogShown::Normal);
    rpminit();
    log_counts_take(); // what the set-up logged belongs to no repository
    int status = EXIT_WRITTEN;
    if (options.dryRun) {
        for (const configTag* ct : repositories)
            printUpdatePlan(ct, stdout);
        return EXIT_WRITTEN;
    }
    for (configTag* ct : repositories) {
        const RepositoryRun run = indexRepository(ct, options.jobs, !options.quiet, options.update);
        if (!run.written) status = EXIT_FAILED;
        const RepositorySummary summary =
            run.keptBuilds ? summarizeKeptBuilds(ct, *run.keptBuilds, log_counts_take())
                           : summarizeRepository(ct, run.written, log_counts_take());
        if (options.quiet) continue;
        std::printf("%s\n", summaryLine(summary).c_str());
        std::fflush(stdout); // beside the warnings of its repository, where both go to one place
    }
    return status;
}
