// Benchmark: builds the model of a generated repository (2,000 source and 5,000 binary packages)
// and compares its time with `rpm -qp` reading the same files' headers in one process.
// Repetitions are interleaved; the medians and their ratio are printed.
//   bench_model_build [cache-directory] [repetitions]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "headerlist.h"
#include "log.h"
#include "rpmfunctions.h"

// Times two ways of reading one generated repository and prints how they compare. The program has
// a script generate the repository, lists its package files once, then runs an in-process model
// build and a spawned rpm process in turn. One untimed-in-the-results round of each comes first,
// so the measured rounds start with the files already read. A failure in either way ends the
// program, so no partial run enters the medians.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. Five values give the element at index 2; an
// even count gives the upper middle one, so 1, 2, 3, 4 yields 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Takes each entry of both directories unfiltered and without descending; a missing directory
// throws.
std::vector<std::string> packageFiles(const fs::path& repo) {
    std::vector<std::string> files;
    for (const char* dir : {"SRPMS", "RPMS.x86_64"})
        for (const auto& entry : fs::directory_iterator(repo / dir))
            files.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting gives rpm the same argument order on each
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// One `rpm -qp --qf '%{NAME}\n'` over every file, its output discarded; its wall time.
double timeRpmQuery(const std::vector<std::string>& files) {
    // The array borrows the strings of `files`, which must outlive the spawn; the casts only
    // satisfy the char* signature.
    std::vector<char*> argv = {const_cast<char*>("rpm"), const_cast<char*>("-qp"),
                               const_cast<char*>("--qf"), const_cast<char*>("%{NAME}\n")};
    for (const std::string& file : files)
        argv.push_back(const_cast<char*>(file.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is this program's own report channel, so the child's names must not reach it.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "rpm", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start rpm\n");
        std::exit(1);
    }
    int status = 0;
    // Waiting inside the timed span makes the figure cover process start through exit.
    waitpid(pid, &status, 0);
    const double seconds = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "rpm -qp failed\n");
        std::exit(1);
    }
    return seconds;
}

// One whole-repository build into a fresh record (records are never freed); its wall time.
double timeModelBuild(const fs::path& repo, BuildThreads threads, int* binaries) {
    static configDefaults defaults{};
    // Static because the records keep pointers into these strings after the call returns. They are
    // set on the first call only, so later calls must pass the same `repo`.
    static const std::string dir = repo.string() + "/";
    static const std::string sourceDir = dir + "SRPMS/";
    auto* ct = new configTag{};
    ct->configdefaults = &defaults;
    ct->tag = const_cast<char*>("bench");
    ct->repository_dir = const_cast<char*>(dir.c_str());
    ct->repository_source_dir = const_cast<char*>(sourceDir.c_str());
    // A repository without parents has itself at level 0, as the configuration reader also
    // arranges it.
    ct->repository[0] = ct;
    ct->arch[0] = const_cast<char*>("x86_64");
    firstchangelogfull = nullptr; // every repetition starts with an empty changelog chain
    const auto start = Clock::now();
    if (buildRepositoryModel(ct, 1, 1, threads) != 0) {
        std::fprintf(stderr, "model build failed\n");
        std::exit(1);
    }
    const double seconds = secondsSince(start);
    *binaries = ct->stats->headercount[0];
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path cache = argc > 1 ? argv[1] : "model-bench";
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path script = fs::path(__FILE__).parent_path() / "model_generate_repository.sh";
    if (std::system((script.string() + " " + cache.string()).c_str()) != 0) {
        std::fprintf(stderr, "cannot generate the repository in %s\n", cache.c_str());
        return 1;
    }
    const fs::path repo = cache / "repo";
    const auto files = packageFiles(repo);
    rpminit();

    std::vector<double> model, rpm;
    int binaries = 0;
    // Both results of this round are dropped.
    timeModelBuild(repo, BuildThreads::Serial, &binaries); // warm the file cache
    timeRpmQuery(files);
    for (int i = 0; i < repetitions; i++) {
        model.push_back(timeModelBuild(repo, BuildThreads::Parallel, &binaries));
        rpm.push_back(timeRpmQuery(files));
    }
    std::printf("package files: %zu (binary packages in the model: %d)\n", files.size(), binaries);
    std::printf("model build (median of %d): %.3f s\n", repetitions, median(model));
    std::printf("rpm -qp     (median of %d): %.3f s\n", repetitions, median(rpm));
    // Below 1 the model build is faster: 0.5 s against 2.0 s prints 0.25.
    std::printf("ratio model / rpm -qp: %.2f\n", median(model) / median(rpm));
    return 0;
}
