// Reading back the records of package files that the last run wrote.
#include "update_records.h"

#include "database.h"
#include "headerlist.h"
#include "repository_files.h"
#include "update_in_place.h"

namespace {

// The text or bytes of column `i`, nothing for NULL.
std::optional<std::string> columnBytes(sqlite3_stmt* stmt, int i) {
    // Keeps NULL apart from an empty value, which columnText does not: there both become "".
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
    const void* bytes = sqlite3_column_blob(stmt, i);
    return std::string(static_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

std::string columnText(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The statement that reads the header images (and spec files) of `database`'s records.
std::string imagesStatement(bool sources, const char* where = "") {
    return std::string("SELECT file, header") + (sources ? ", spec" : ", NULL") +
           " FROM package_files" + where;
}

} // namespace

// All or nothing: the first database that cannot be used ends the loop, and read() has by then
// discarded what the earlier ones gave. A negative list number marks the source list.
PreviousRecords::PreviousRecords(const configTag* ct) {
    for (const RepositoryDatabase& database : repositoryDatabases(ct))
        if (database.list != NO_LIST &&
            !read(database.path, listDirectoryOf(ct, database.list), database.list < 0))
            return;
}

bool PreviousRecords::read(const std::string& file, const std::string& dir, bool sources) {
    // Clears the records of every database read so far, not just this one, so that no caller
    // compares against half of the repository. The reason kept in `unusable_` is what tells this
    // state from a repository without packages.
    const auto fail = [&](const std::string& why) {
        unusable_ = why;
        byPath_.clear();
        chosenByDir_.clear();
        databases_.clear();
        return false;
    };
    if (const std::string why = whyNotChangeableInPlace(file); !why.empty()) return fail(why);
    databases_.push_back({file, dir, sources});
    std::string error;
    const Connection db = openWrittenDatabase(file, error);
    if (!error.empty()) return fail(error);
    Statement rows(db.get(), "SELECT file, size, mtime_ns, name, arch, epoch, version, release, "
                             "buildtime FROM package_files");
    // The file opened, so a statement that does not prepare is taken to mean that the table or one
    // of these columns is missing.
    if (!rows) return fail(file + " is of an older layout");
    sqlite3_stmt* stmt = rows.get();
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        Record record;
        record.listed.file = columnText(stmt, 0);
        record.listed.size = sqlite3_column_int64(stmt, 1);
        record.listed.mtimeNs = sqlite3_column_int64(stmt, 2);
        // A record without a name has no build: `listed.build` stays as it was constructed, while
        // file, size and time still serve the comparison.
        if (sqlite3_column_type(stmt, 3) != SQLITE_NULL) {
            BuildIdentity build;
            build.file = record.listed.file;
            build.name = columnText(stmt, 3);
            build.arch = columnText(stmt, 4);
            build.epoch = static_cast<long>(sqlite3_column_int64(stmt, 5));
            build.version = columnText(stmt, 6);
            build.release = columnText(stmt, 7);
            build.buildtime = static_cast<long>(sqlite3_column_int64(stmt, 8));
            record.listed.build = std::move(build);
        }
        // The key is directory and name joined with nothing between them, so lookups must pass
        // `dir` spelled exactly as here, with its closing slash: "/r/" and "a.rpm" give
        // "/r/a.rpm".
        byPath_[dir + record.listed.file] = std::move(record);
    }
    // The loop also ends on an error, and the rows read until then would pass for the whole table;
    // files missing from it would look new.
    if (step != SQLITE_DONE) return fail("cannot read " + file + ": " + sqlite3_errmsg(db.get()));
    // The checksums of the builds chosen, which an unchanged file keeps: a database without
    // them cannot serve, or its unchanged files would never get one.
    Statement checksums(db.get(), sources ? "SELECT filename, sha256 FROM sources ORDER BY id"
                                          : "SELECT filename, sha256 FROM packages ORDER BY id");
    if (!checksums) return fail(file + " is of an older layout");
    std::vector<std::string>& chosen = chosenByDir_[dir];
    while ((step = sqlite3_step(checksums.get())) == SQLITE_ROW) {
        // The name is kept in id order even when package_files has no record of it; only the
        // checksum needs a record to go to.
        chosen.push_back(columnText(checksums.get(), 0));
        const auto found = byPath_.find(dir + chosen.back());
        if (found != byPath_.end()) found->second.sha256 = columnBytes(checksums.get(), 1);
    }
    if (step != SQLITE_DONE) return fail("cannot read " + file + ": " + sqlite3_errmsg(db.get()));
    return true;
}

// Judges by size and modification time alone, without opening the file: the same size with a time
// one nanosecond later is a change. A match sets `confirmed`, without which headerImage, sha256
// and spec give nothing, so this must be called for a file before them. The pointer returned leads
// into `byPath_` and lasts only as long as the entry does.
const ListedPackageFile* PreviousRecords::unchanged(const std::string& dir,
                                                    const ListedPackageFile& listed) const {
    const auto found = byPath_.find(dir + listed.file);
    if (found == byPath_.end()) return nullptr;
    const Record& record = found->second;
    if (record.listed.size != listed.size || record.listed.mtimeNs != listed.mtimeNs)
        return nullptr;
    record.confirmed = true;
    return &record.listed;
}

// Needs readImages to have run as well, since the constructor leaves the images out; until then
// this is null even for a confirmed file.
const std::string* PreviousRecords::headerImage(const std::string& path) const {
    const auto found = byPath_.find(path);
    if (found == byPath_.end() || !found->second.confirmed || !found->second.header) return nullptr;
    return &*found->second.header;
}

std::optional<std::string> PreviousRecords::sha256(const std::string& path) const {
    const auto found = byPath_.find(path);
    if (found == byPath_.end() || !found->second.confirmed) return std::nullopt;
    return found->second.sha256;
}

// The outer optional is empty when the file is not confirmed, the inner one when no spec is held:
// the column was NULL or readImages has not run.
std::optional<std::optional<std::string>> PreviousRecords::spec(const std::string& path) const {
    const auto found = byPath_.find(path);
    if (found == byPath_.end() || !found->second.confirmed) return std::nullopt;
    return found->second.spec;
}

// Asks only for a record under this path, whether or not the file still matches it.
bool PreviousRecords::isRecorded(const std::string& path) const {
    return byPath_.count(path) != 0;
}

const std::vector<std::string>& PreviousRecords::chosenIn(const std::string& dir) const {
    // Static, so that the reference returned for an unknown directory stays valid after the call.
    static const std::vector<std::string> none;
    const auto found = chosenByDir_.find(dir);
    return found == chosenByDir_.end() ? none : found->second;
}

// Loads the images of all records, confirmed or not, into memory. A failure sets `unusable_` but,
// unlike one in read(), leaves the records and the images loaded so far in place.
bool PreviousRecords::readImages() {
    for (const Database& database : databases_) {
        std::string error;
        const Connection db = openWrittenDatabase(database.file, error);
        Statement rows(db.get(), imagesStatement(database.sources));
        if (!error.empty() || !rows) {
            unusable_ = error.empty() ? "cannot read " + database.file : error;
            return false;
        }
        int step;
        while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
            const auto found = byPath_.find(database.dir + columnText(rows.get(), 0));
            // The database is opened anew here, so a row may have no record from the first
            // reading; it is passed over rather than added.
            if (found == byPath_.end()) continue;
            found->second.header = columnBytes(rows.get(), 1);
            found->second.spec = columnBytes(rows.get(), 2);
        }
        if (step != SQLITE_DONE) {
            unusable_ = "cannot read " + database.file + ": " + sqlite3_errmsg(db.get());
            return false;
        }
    }
    return true;
}

// Fetches the images of a single file, opening its database for each call. They go into a copy, so
// `byPath_` does not grow, and `confirmed` is not asked for. No record, no row and a failed read
// all give nothing.
std::optional<PreviousRecords::RecordedFile>
PreviousRecords::withImages(const std::string& dir, const std::string& file) const {
    const auto found = byPath_.find(dir + file);
    if (found == byPath_.end()) return std::nullopt;
    for (const Database& database : databases_) {
        if (database.dir != dir) continue;
        std::string error;
        const Connection db = openWrittenDatabase(database.file, error);
        Statement row(db.get(), imagesStatement(database.sources, " WHERE file = ?1"));
        if (!error.empty() || !row) return std::nullopt;
        row.bind(1, file);
        if (sqlite3_step(row.get()) != SQLITE_ROW) return std::nullopt;
        RecordedFile recorded = found->second;
        recorded.header = columnBytes(row.get(), 1);
        recorded.spec = columnBytes(row.get(), 2);
        return recorded;
    }
    return std::nullopt;
}
