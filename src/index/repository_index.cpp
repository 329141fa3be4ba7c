// The steps of writing one repository, in the order they run.
#include "repository_index.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binary_listing.h"
#include "database.h"
#include "database_writers.h"
#include "headerlist.h"
#include "listed_files.h"
#include "log.h"
#include "progress.h"
#include "records_only_update.h"
#include "replacement.h"
#include "repository_files.h"
#include "spec_files.h"
#include "stale_specs.h"
#include "task_pool.h"
#include "update_in_place.h"
#include "update_records.h"

namespace {

constexpr int WITH_CHANGELOGS = 1; // the model's mode bit that reads changelogs
constexpr int OWN_DIRECTORIES = 0; // not incremental: the repository's own directories only

// What the tasks of one repository share.
struct RepositoryWrite {
    RepositoryWrite(configTag* repository, bool showProgress, const PreviousRecords* records)
        : ct(repository), previous(records),
          generation(newGeneration(repositoryDatabaseFiles(repository))),
          progress(repository, showProgress), listed(repository) {}

    configTag* ct;
    const PreviousRecords* previous; // an update's records of the last run; null for a full run
    const int generation;            // every file of this run carries it
    Progress progress;
    ListedFiles listed;
    std::mutex lock; // guards the members below
    Replacement databases;
    std::map<const headerSourceList*, std::string> specs;
    std::size_t specsLeft = 0; // spec files still being read
    bool sourcesRead = false;  // the source list is complete
    // The listing of each architecture, once made, until its packages are read.
    std::map<int, BinaryListing> listings;
    // The parts the spec files are staged after: the spec files read, and each architecture's
    // binary list (which names the files).
    std::size_t partsLeft = 0;
    Replacement specFiles;
    bool failed = false;

    void fail(const std::string& why) {
        logmsg(LOGMSG_ERROR, "%s: %s", ct->tag, why.c_str());
        std::lock_guard<std::mutex> hold(lock);
        failed = true;
    }
};

// Writes the database `finalPath` of schema section `kind` under its temporary name with
// `fill`, and queues it for replacement. An update changes a copy of the file by what `fill`
// changes, where the file allows it and the changes are not most of it; a full run, and an
// update where it does not, write afresh. Where `foreseen` (the rows `fill` writes into its
// largest table) already shows that most rows change, the update writes afresh without making
// the copy. `release` frees what `fill` reads once no fill is to come: after the fill of a file
// written afresh, after the change of a copy that served.
template <class Fill, class Release>
void writeDatabase(RepositoryWrite& w, const std::string& finalPath, const char* kind, Fill fill,
                   Release release, const ForeseenTable* foreseen = nullptr) {
    const std::string temporary = temporaryName(finalPath);
    bool written = false;
    bool afresh = !w.previous;
    std::string error;
    if (w.previous) {
        const std::string notInPlace = whyNotChangeableInPlace(finalPath);
        if (notInPlace.empty() && foreseen && foreseesTooManyChanged(finalPath, *foreseen)) {
            logmsg(LOGMSG_DEBUG, "%s: %s written afresh: most rows of %s would change", w.ct->tag,
                   finalPath.c_str(), foreseen->name.c_str());
            afresh = true;
        } else if (notInPlace.empty()) {
            DatabaseFile file(temporary, kind, w.generation, finalPath);
            fill(file);
            written = file.finish();
            afresh = !written && file.tooManyChanges();
            error = file.error();
            if (afresh)
                logmsg(LOGMSG_DEBUG, "%s: %s written afresh: too many rows changed", w.ct->tag,
                       finalPath.c_str());
            else
                release();
        } else {
            logmsg(LOGMSG_WARNING, "%s: written afresh: %s", w.ct->tag, notInPlace.c_str());
            afresh = true;
        }
    }
    if (afresh) {
        DatabaseFile file(temporary, kind, w.generation);
        fill(file);
        release();
        written = file.finish();
        error = file.error();
    }
    if (!written) {
        w.fail("cannot write " + error);
        return;
    }
    std::lock_guard<std::mutex> hold(w.lock);
    w.databases.add(temporary, finalPath);
}

// The source list. A repository without a source directory has no source packages: that is
// said, and its binary packages are left to the model (which leaves out those without one).
bool buildSourceList(RepositoryWrite& w) {
    configTag* ct = w.ct;
    struct stat status;
    if (stat(ct->repository_source_dir, &status) != 0 && errno == ENOENT) {
        logmsg(LOGMSG_WARNING, "%s: no source package directory %s", ct->tag,
               ct->repository_source_dir);
        return true;
    }
    w.progress.start(-1);
    const bool built = generateSourceHeaderList(ct, WITH_CHANGELOGS, OWN_DIRECTORIES) == 0;
    w.progress.finish(-1);
    if (!built)
        w.fail(std::string("cannot read the source packages in ") + ct->repository_source_dir);
    return built;
}

// Stages every spec file read under the names of the packages built from its source. Where two
// source packages give one name (two builds of a package), the later one in the list wins.
void stageSpecs(RepositoryWrite& w) {
    std::map<std::string, const std::string*> contentByName;
    for (const headerSourceList* source = w.ct->headersourcelist; source; source = source->next) {
        const auto read = w.specs.find(source);
        if (read == w.specs.end()) continue;
        for (const std::string& name : specFileNames(w.ct, source))
            contentByName[name] = &read->second;
    }
    std::string error;
    for (const auto& [name, content] : contentByName)
        if (!stageSpecFile(w.ct, name, *content, w.specFiles, error)) {
            w.fail(error);
            return;
        }
}

// One part the spec files wait for is done (with w.lock held): after the last, they are staged
// beside the databases being written.
void partDone(RepositoryWrite& w, TaskPool& pool) {
    if (--w.partsLeft == 0 && !w.failed) pool.add([&w] { stageSpecs(w); });
}

// One architecture, once its listing is made and the source list complete: its binary list,
// then (as two more tasks) its two databases.
void buildArchitecture(RepositoryWrite& w, TaskPool& pool, int arch, BinaryListing listing) {
    configTag* ct = w.ct;
    const bool built = readBinaryPackages(ct, arch, listing) == 0;
    w.progress.finish(arch);
    if (!built) {
        w.fail("cannot read the packages in " + listDirectoryOf(ct, arch));
        return;
    }
    {
        std::lock_guard<std::mutex> hold(w.lock);
        partDone(w, pool);
    }
    pool.add([&w, arch] {
        writeDatabase(
            w, binaryDatabaseName(w.ct, w.ct->arch[arch]), "binary",
            [&](DatabaseFile& file) {
                writeBinaryDatabase(file, w.ct, arch);
                writePackageFiles(file, w.listed.of(arch), w.listed.headersOf(arch));
            },
            [] {});
    });
    // The file tree, the bulk of the model, is freed as soon as its rows are in for good: a
    // full run's file builds its indexes and search index without it. An update's copy may find
    // so many rows changed that the file is filled again afresh, from the tree; an upload that
    // adds or removes a file early in the tree moves the ids of the nodes after it, which the
    // update foresees from the tree before it copies the file.
    pool.add([&w, arch] {
        const std::optional<ForeseenTable> foreseen =
            w.previous ? std::optional(foreseeFileTree(w.ct, arch)) : std::nullopt;
        writeDatabase(
            w, fileListDatabaseName(w.ct, w.ct->arch[arch]), "files",
            [&](DatabaseFile& file) { writeFileListDatabase(file, w.ct, arch); },
            [&] {
                releaseFileTree(w.ct, arch);
#ifndef __SANITIZE_ADDRESS__
                // glibc's heap only: the sanitizer's allocator is another.
                malloc_trim(0);
#endif
            },
            foreseen ? &*foreseen : nullptr);
    });
}

// Queues the reading of the packages of `arch` (with w.lock held), which needs its listing and
// the source list.
void readArchitectureWhenReady(RepositoryWrite& w, TaskPool& pool, int arch) {
    const auto listed = w.listings.find(arch);
    if (!w.sourcesRead || w.failed || listed == w.listings.end()) return;
    pool.add([&w, &pool, arch, listing = std::move(listed->second)]() mutable {
        buildArchitecture(w, pool, arch, std::move(listing));
    });
    w.listings.erase(listed);
}

// Lists the directory of one architecture, which needs no source list, beside the source list.
void listArchitecture(RepositoryWrite& w, TaskPool& pool, int arch) {
    w.progress.start(arch);
    std::optional<BinaryListing> listing = listBinaryPackages(w.ct, arch, OWN_DIRECTORIES);
    if (!listing) {
        w.progress.finish(arch);
        w.fail("cannot read the packages in " + listDirectoryOf(w.ct, arch));
        return;
    }
    std::lock_guard<std::mutex> hold(w.lock);
    w.listings.emplace(arch, std::move(*listing));
    readArchitectureWhenReady(w, pool, arch);
}

// The spec files of the source packages by the entry names of their files.
std::map<std::string, const std::string*> specsByFile(const RepositoryWrite& w) {
    std::map<std::string, const std::string*> byFile;
    for (const auto& [source, content] : w.specs)
        byFile[source->filename] = &content;
    return byFile;
}

void addSourceDatabase(RepositoryWrite& w, TaskPool& pool) {
    pool.add([&w] {
        writeDatabase(
            w, sourceDatabaseName(w.ct), "sources",
            [&](DatabaseFile& file) {
                writeSourceDatabase(file, w.ct);
                const std::map<std::string, const std::string*> specs = specsByFile(w);
                writePackageFiles(file, w.listed.of(-1), w.listed.headersOf(-1), &specs);
            },
            [] {});
    });
}

// The spec file of one source package, kept for staging; a package without one is skipped with
// a warning.
void readSpec(RepositoryWrite& w, const headerSourceList* source) {
    const std::string path = std::string(w.ct->repository_source_dir) + source->filename;
    std::string error;
    std::optional<std::string> content = readSpecFile(path, error);
    if (!content) {
        logmsg(LOGMSG_WARNING, "%s: no spec file taken from %s%s%s", w.ct->tag, path.c_str(),
               error.empty() ? "" : ": ", error.c_str());
        return;
    }
    std::lock_guard<std::mutex> hold(w.lock);
    w.specs.emplace(source, std::move(*content));
}

// Takes the spec file of `source` from the records of an unchanged file; false when it has to be
// read.
bool takeRecordedSpec(RepositoryWrite& w, const headerSourceList* source) {
    if (!w.previous) return false;
    std::optional<std::optional<std::string>> recorded =
        w.previous->spec(std::string(w.ct->repository_source_dir) + source->filename);
    if (!recorded) return false;
    std::lock_guard<std::mutex> hold(w.lock);
    if (*recorded) w.specs.emplace(source, std::move(**recorded));
    return true;
}

// Once the source list is complete: the reading of every architecture listed, then of the
// packages' .spec files (the source database, which records them, is written once the last one
// is read).
void afterSourceList(RepositoryWrite& w, TaskPool& pool) {
    std::vector<const headerSourceList*> toRead;
    for (const headerSourceList* source = w.ct->headersourcelist; source; source = source->next)
        if (source->filename && !takeRecordedSpec(w, source)) toRead.push_back(source);
    std::lock_guard<std::mutex> hold(w.lock);
    w.sourcesRead = true;
    for (int arch = 0; arch < ARCHS_PER_REPOSITORY; arch++)
        readArchitectureWhenReady(w, pool, arch);
    w.specsLeft = toRead.size();
    if (toRead.empty()) {
        addSourceDatabase(w, pool);
        partDone(w, pool);
    }
    for (const headerSourceList* source : toRead)
        pool.add([&w, &pool, source] {
            readSpec(w, source);
            std::lock_guard<std::mutex> hold(w.lock);
            if (--w.specsLeft == 0) {
                addSourceDatabase(w, pool);
                partDone(w, pool);
            }
        });
}

// Runs the source list, the model's architectures, the databases and the reading and staging of
// the spec files on `jobs` threads: the source list and the listing of each architecture first,
// side by side.
void writeAll(RepositoryWrite& w, int jobs) {
    TaskPool pool(jobs);
    configTag* ct = w.ct;
    int archs = 0;
    while (archs < ARCHS_PER_REPOSITORY && ct->arch[archs] && *ct->arch[archs])
        archs++;
    w.partsLeft = archs + 1;
    pool.add([&w, &pool] {
        if (buildSourceList(w)) afterSourceList(w, pool);
    });
    for (int arch = 0; arch < archs; arch++)
        pool.add([&w, &pool, arch] { listArchitecture(w, pool, arch); });
    pool.wait();
}

// Writes the update of `plan` and puts it into place; false with the error logged.
bool updateRecordsOnly(const configTag* ct, const RecordsOnlyPlan& plan, int jobs) {
    Replacement databases;
    std::string error;
    const bool replaced =
        writeRecordsOnly(ct, plan, jobs, databases, error) && databases.commit(error);
    if (!replaced) logmsg(LOGMSG_ERROR, "%s: %s", ct->tag, error.c_str());
    return replaced;
}

} // namespace

RepositoryRun indexRepository(configTag* ct, int jobs, bool showProgress, bool update) {
    const RepositoryLock lock(ct);
    if (!lock.held()) {
        logmsg(LOGMSG_ERROR, "%s: %s", ct->tag, lock.error().c_str());
        return {};
    }
    removeLeftTemporaries(ct);
    std::optional<PreviousRecords> previous;
    if (update) previous.emplace(ct);
    if (previous && !previous->unusable().empty()) {
        logmsg(LOGMSG_WARNING, "%s: a full run instead of an update: %s", ct->tag,
               previous->unusable().c_str());
        previous.reset();
    }
    if (previous) {
        std::string why;
        const std::optional<RecordsOnlyPlan> plan = planRecordsOnly(ct, *previous, why);
        if (plan) {
            const bool written = updateRecordsOnly(ct, *plan, jobs);
            removeLeftTemporaries(ct);
            if (!written) return {};
            std::vector<long> builds;
            for (const RecordsChange& list : plan->lists)
                builds.push_back(list.builds);
            return {true, std::move(builds)};
        }
        logmsg(LOGMSG_DEBUG, "%s: every row written and compared: %s", ct->tag, why.c_str());
        if (!previous->readImages()) {
            logmsg(LOGMSG_WARNING, "%s: a full run instead of an update: %s", ct->tag,
                   previous->unusable().c_str());
            previous.reset();
        }
    }
    const RecordsInUse recordsInUse(previous ? &*previous : nullptr);
    RepositoryWrite w(ct, showProgress, previous ? &*previous : nullptr);
    writeAll(w, jobs);
    if (w.failed) {
        removeLeftTemporaries(ct);
        return {};
    }
    std::string error;
    const bool replaced = w.specFiles.commit(error) && w.databases.commit(error);
    removeLeftTemporaries(ct);
    if (!replaced) {
        w.fail(error);
        return {};
    }
    removeStaleSpecFiles(ct, specNamesOf(ct));
    return {true, std::nullopt};
}
