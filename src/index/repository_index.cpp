// The steps of writing one repository, in the order they run.
#include "repository_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "database_writers.h"
#include "headerlist.h"
#include "listed_files.h"
#include "log.h"
#include "progress.h"
#include "replacement.h"
#include "spec_files.h"
#include "stale_specs.h"
#include "task_pool.h"
#include "update_in_place.h"
#include "update_records.h"

namespace {

constexpr int WITH_CHANGELOGS = 1; // the model's mode bit that reads changelogs
constexpr int OWN_DIRECTORIES = 0; // not incremental: the repository's own directories only

// The database files a run on `ct` writes.
std::vector<std::string> databaseFilesOf(const configTag* ct) {
    std::vector<std::string> files = {sourceDatabaseName(ct)};
    for (int arch = 0; arch < ARCHS_PER_REPOSITORY && ct->arch[arch] && *ct->arch[arch]; arch++) {
        files.push_back(binaryDatabaseName(ct, ct->arch[arch]));
        files.push_back(fileListDatabaseName(ct, ct->arch[arch]));
    }
    return files;
}

// What the tasks of one repository share.
struct RepositoryWrite {
    RepositoryWrite(configTag* repository, bool showProgress, const PreviousRecords* records)
        : ct(repository), previous(records), generation(newGeneration(databaseFilesOf(repository))),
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
// update where it does not, write afresh.
template <class Fill>
void writeDatabase(RepositoryWrite& w, const std::string& finalPath, const char* kind, Fill fill) {
    const std::string temporary = temporaryName(finalPath);
    bool written = false;
    bool afresh = !w.previous;
    std::string error;
    if (w.previous) {
        const std::string notInPlace = whyNotChangeableInPlace(finalPath);
        if (notInPlace.empty()) {
            DatabaseFile file(temporary, kind, w.generation, finalPath);
            fill(file);
            written = file.finish();
            afresh = !written && file.tooManyChanges();
            error = file.error();
        } else {
            logmsg(LOGMSG_WARNING, "%s: written afresh: %s", w.ct->tag, notInPlace.c_str());
            afresh = true;
        }
    }
    if (afresh) {
        DatabaseFile file(temporary, kind, w.generation);
        fill(file);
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

// One architecture: its binary list, then (as two more tasks) its two databases.
void buildArchitecture(RepositoryWrite& w, TaskPool& pool, int arch) {
    configTag* ct = w.ct;
    w.progress.start(arch);
    const bool built = generateHeaderList(ct, arch, OWN_DIRECTORIES) == 0;
    w.progress.finish(arch);
    if (!built) {
        w.fail(std::string("cannot read the packages in ") + ct->repository_dir + "RPMS." +
               ct->arch[arch] + "/");
        return;
    }
    pool.add([&w, arch] {
        writeDatabase(w, binaryDatabaseName(w.ct, w.ct->arch[arch]), "binary",
                      [&](DatabaseFile& file) {
                          writeBinaryDatabase(file, w.ct, arch);
                          writePackageFiles(file, w.listed.of(arch), w.listed.headersOf(arch));
                      });
    });
    pool.add([&w, arch] {
        writeDatabase(w, fileListDatabaseName(w.ct, w.ct->arch[arch]), "files",
                      [&](DatabaseFile& file) { writeFileListDatabase(file, w.ct, arch); });
    });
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
        writeDatabase(w, sourceDatabaseName(w.ct), "sources", [&](DatabaseFile& file) {
            writeSourceDatabase(file, w.ct);
            const std::map<std::string, const std::string*> specs = specsByFile(w);
            writePackageFiles(file, w.listed.of(-1), w.listed.headersOf(-1), &specs);
        });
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

// Runs the model's architectures, the source database and the spec file reading on `jobs`
// threads.
void writeAll(RepositoryWrite& w, int jobs) {
    TaskPool pool(jobs);
    configTag* ct = w.ct;
    for (int arch = 0; arch < ARCHS_PER_REPOSITORY && ct->arch[arch] && *ct->arch[arch]; arch++)
        pool.add([&w, &pool, arch] { buildArchitecture(w, pool, arch); });
    // The source database records the spec files: it is written once the last one is read.
    std::vector<const headerSourceList*> toRead;
    for (const headerSourceList* source = ct->headersourcelist; source; source = source->next)
        if (source->filename && !takeRecordedSpec(w, source)) toRead.push_back(source);
    w.specsLeft = toRead.size();
    if (toRead.empty()) addSourceDatabase(w, pool);
    for (const headerSourceList* source : toRead)
        pool.add([&w, &pool, source] {
            readSpec(w, source);
            std::lock_guard<std::mutex> hold(w.lock);
            if (--w.specsLeft == 0) addSourceDatabase(w, pool);
        });
    pool.wait();
}

// Stages every spec file read under the names of the packages built from its source. Where two
// source packages give one name (two builds of a package), the later one in the list wins.
bool stageSpecs(RepositoryWrite& w, Replacement& specs) {
    std::map<std::string, const std::string*> contentByName;
    for (const headerSourceList* source = w.ct->headersourcelist; source; source = source->next) {
        const auto read = w.specs.find(source);
        if (read == w.specs.end()) continue;
        for (const std::string& name : specFileNames(w.ct, source))
            contentByName[name] = &read->second;
    }
    std::string error;
    for (const auto& [name, content] : contentByName)
        if (!stageSpecFile(w.ct, name, *content, specs, error)) {
            w.fail(error);
            return false;
        }
    return true;
}

// Lets the model library take what `records` hold for the files it finds unchanged, while it
// lives.
class RecordsInUse {
  public:
    explicit RecordsInUse(const PreviousRecords* records) { recordedPackages = records; }
    ~RecordsInUse() { recordedPackages = nullptr; }
    RecordsInUse(const RecordsInUse&) = delete;
    RecordsInUse& operator=(const RecordsInUse&) = delete;
};

} // namespace

bool indexRepository(configTag* ct, int jobs, bool showProgress, bool update) {
    const RepositoryLock lock(ct);
    if (!lock.held()) {
        logmsg(LOGMSG_ERROR, "%s: %s", ct->tag, lock.error().c_str());
        return false;
    }
    removeLeftTemporaries(ct);
    std::optional<PreviousRecords> previous;
    if (update) previous.emplace(ct);
    if (previous && !previous->unusable().empty()) {
        logmsg(LOGMSG_WARNING, "%s: a full run instead of an update: %s", ct->tag,
               previous->unusable().c_str());
        previous.reset();
    }
    const RecordsInUse recordsInUse(previous ? &*previous : nullptr);
    RepositoryWrite w(ct, showProgress, previous ? &*previous : nullptr);
    if (!buildSourceList(w)) return false;
    writeAll(w, jobs);
    Replacement specs;
    if (w.failed || !stageSpecs(w, specs)) {
        removeLeftTemporaries(ct);
        return false;
    }
    std::string error;
    const bool replaced = specs.commit(error) && w.databases.commit(error);
    removeLeftTemporaries(ct);
    if (!replaced) {
        w.fail(error);
        return false;
    }
    removeStaleSpecFiles(ct, specNamesOf(ct));
    return true;
}
