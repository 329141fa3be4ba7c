// Deciding whether an update changes only the records of package files, and writing it so.
#include "records_only_update.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "database_file.h"
#include "headerlist.h"
#include "listed_files.h"
#include "package_listing.h"
#include "replacement.h"
#include "repository_files.h"
#include "task_pool.h"
#include "update_in_place.h"
#include "update_records.h"

namespace {

// Lets unique_ptr release the checksum text with free instead of delete, on every return path.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

// Whether the changed file `path`, the build a list holds, still holds the bytes recorded of
// it: its header as recorded and its checksum the recorded one.
bool sameBytesAsRecorded(const std::string& path, int arch,
                         const PreviousRecords::RecordedFile& recorded) {
    // Without both recorded values there is nothing to compare, so the file counts as changed, as
    // does one whose header cannot be read below.
    if (!recorded.header || !recorded.sha256) return false;
    const TransactionSetHandle ts = packageReader();
    rpmts rawTs = ts.get();
    Header h = nullptr;
    std::string reason;
    PackageFileBytes bytes;
    if (getHeaderWithReason(&rawTs, path.c_str(), &h, &reason, &bytes) != HEADER_READ) return false;
    const HeaderHandle header(h);
    const std::unique_ptr<char, FreeText> sha256(bytes.sha256());
    return sha256 && *recorded.sha256 == sha256.get() && *recorded.header == recordedImage(h, arch);
}

// The change of the records of list `arch`, when the list keeps its builds; otherwise nothing,
// with `why`.
std::optional<RecordsChange> planList(const configTag* ct, int arch,
                                      const PreviousRecords& previous, std::string& why) {
    RecordsChange change;
    change.arch = arch;
    change.dir = listDirectoryOf(ct, arch);
    std::vector<BuildGroup> groups;
    std::vector<ListedPackageFile> files;
    {
        const ListedFiles listed(ct);
        const PackageListing listing(change.dir.c_str(),
                                     arch < 0 ? sourcerpmselector : rpmselector);
        // A failed listing must not pass for an empty directory: where no builds are held, the
        // count check below would let it through and the recorded rows would all land in `gone`.
        if (listing.failed()) {
            why = "cannot list " + change.dir;
            return std::nullopt;
        }
        groups = newestBuildGroups(ct, arch, change.dir.c_str(), listing);
        files = listed.of(arch);
    }
    const std::vector<std::string>& held = previous.chosenIn(change.dir);
    // Equal sizes also keep held[i] in range in the loop below.
    if (groups.size() != held.size()) {
        why = change.dir + " holds another number of builds";
        return std::nullopt;
    }
    // Compared position by position, so the order counts too. If "a-2" is held and "a-3" now leads
    // its group, the plan is given up; an added file that does not lead its group passes and only
    // gains a row.
    for (std::size_t i = 0; i < groups.size(); i++)
        if (groups[i].front().file != held[i]) {
            why = "the build held in " + held[i] + " changes";
            return std::nullopt;
        }
    const std::set<std::string> heldFiles(held.begin(), held.end());
    std::set<std::string> present;
    for (const ListedPackageFile& file : files) {
        present.insert(file.file);
        // An unchanged file keeps its row and goes into neither `gone` nor `came`, but it is
        // already in `present`, so the last step does not take it for removed.
        if (previous.unchanged(change.dir, file)) continue;
        const std::string path = change.dir + file.file;
        // A recorded file that was touched goes into both lists, its old row deleted and a new one
        // inserted. A new file goes into `came` alone.
        if (previous.isRecorded(path)) change.gone.push_back(file.file);
        change.came.push_back(file);
        // A file of a build not held needs no comparison with its recorded bytes. One that holds a
        // build must prove the same, or the rest of the database would no longer match it.
        if (!heldFiles.count(file.file)) continue;
        std::optional<PreviousRecords::RecordedFile> recorded =
            previous.withImages(change.dir, file.file);
        if (!recorded || !sameBytesAsRecorded(path, arch, *recorded)) {
            why = path + " changed";
            return std::nullopt;
        }
        // `specs` keeps pointers into `images`. A std::list leaves its elements where they are
        // when it grows or is moved, so they stay valid as the change is handed on.
        const PreviousRecords::RecordedFile& kept =
            change.images.emplace_back(std::move(*recorded));
        change.headers.emplace(file.file, KeptHeader::recorded(*kept.header));
        if (arch < 0 && kept.spec) change.specs.emplace(file.file, &*kept.spec);
    }
    previous.forEachIn(change.dir, [&](const std::string& file, bool) {
        if (!present.count(file)) change.gone.push_back(file);
    });
    change.builds = static_cast<long>(groups.size());
    return change;
}

} // namespace

std::optional<RecordsOnlyPlan> planRecordsOnly(const configTag* ct, const PreviousRecords& previous,
                                               std::string& why) {
    // File-list databases are tested as well: they record no package files, but writeRecordsOnly
    // copies them too.
    for (const std::string& file : repositoryDatabaseFiles(ct))
        if (why = whyNotChangeableInPlace(file); !why.empty()) return std::nullopt;
    struct stat status;
    // The full build accepts a missing source directory with a warning, so that case is left to
    // it.
    if (stat(ct->repository_source_dir, &status) != 0) {
        why = std::string("no source package directory ") + ct->repository_source_dir;
        return std::nullopt;
    }
    const RecordsInUse recordsInUse(&previous);
    RecordsOnlyPlan plan;
    for (const RepositoryDatabase& database : repositoryDatabases(ct)) {
        // Skipping these leaves one entry per list: with one architecture the databases have lists
        // -1, 0 and NO_LIST, and the plan gets -1 and 0.
        if (database.list == NO_LIST) continue;
        std::optional<RecordsChange> change = planList(ct, database.list, previous, why);
        if (!change) return std::nullopt;
        plan.lists.push_back(std::move(*change));
    }
    return plan;
}

bool writeRecordsOnly(const configTag* ct, const RecordsOnlyPlan& plan, int jobs,
                      Replacement& databases, std::string& error) {
    // Taken once before the tasks start, so that all databases of the run carry the same stamp.
    const int generation = newGeneration(repositoryDatabaseFiles(ct));
    std::mutex lock; // guards `databases` and `error`
    {
        // `error` is read without the lock after this block, so the tasks must be over when the
        // pool goes out of scope.
        TaskPool pool(jobs);
        for (const RepositoryDatabase& database : repositoryDatabases(ct))
            pool.add([&, database] {
                const std::string& finalPath = database.path;
                const std::string temporary = temporaryName(finalPath);
                DatabaseFile file(temporary, database.kind, generation, finalPath,
                                  CopyChange::DIRECTLY);
                // No change matches a file-list database, which is thus copied with nothing but a
                // new stamp.
                for (const RecordsChange& change : plan.lists) {
                    if (change.arch != database.list) continue;
                    // The deletions come first: a touched file is in both `gone` and `came`, and
                    // deleting afterwards would take away its new row.
                    Insert remove(file, "DELETE FROM package_files WHERE file = ?");
                    for (const std::string& gone : change.gone)
                        remove.text(gone.c_str()).run();
                    writePackageFiles(file, change.came, change.headers,
                                      database.list < 0 ? &change.specs : nullptr);
                }
                // Finished outside the lock, so that one database does not hold up the others;
                // only the shared results need it.
                const bool written = file.finish();
                std::lock_guard<std::mutex> hold(lock);
                if (written)
                    databases.add(temporary, finalPath);
                else if (error.empty())
                    error = "cannot write " + file.error();
            });
    }
    return error.empty();
}
