// Reading back the records of package files that the last run wrote.
#include "update_records.h"

#include "database.h"
#include "headerlist.h"
#include "update_in_place.h"

namespace {

// The text or bytes of column `i`, nothing for NULL.
std::optional<std::string> columnBytes(sqlite3_stmt* stmt, int i) {
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
    const void* bytes = sqlite3_column_blob(stmt, i);
    return std::string(static_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

std::string columnText(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

PreviousRecords::PreviousRecords(const configTag* ct) {
    if (!read(sourceDatabaseName(ct), ct->repository_source_dir, true)) return;
    for (int a = 0; a < ARCHS_PER_REPOSITORY && ct->arch[a] && *ct->arch[a]; a++)
        if (!read(binaryDatabaseName(ct, ct->arch[a]),
                  std::string(ct->repository_dir) + "RPMS." + ct->arch[a] + "/", false))
            return;
}

bool PreviousRecords::read(const std::string& file, const std::string& dir, bool sources) {
    const auto fail = [&](const std::string& why) {
        unusable_ = why;
        byPath_.clear();
        chosenByDir_.clear();
        return false;
    };
    if (const std::string why = whyNotChangeableInPlace(file); !why.empty()) return fail(why);
    Connection db;
    {
        sqlite3* opened = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
        db = Connection(opened);
        if (rc != SQLITE_OK) return fail("cannot read " + file + ": " + sqlite3_errmsg(db.get()));
    }
    Statement rows(db.get(), std::string("SELECT file, size, mtime_ns, name, arch, epoch, "
                                         "version, release, buildtime, header") +
                                 (sources ? ", spec" : "") + " FROM package_files");
    if (!rows) return fail(file + " is of an older layout");
    sqlite3_stmt* stmt = rows.get();
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        Record record;
        record.listed.file = columnText(stmt, 0);
        record.listed.size = sqlite3_column_int64(stmt, 1);
        record.listed.mtimeNs = sqlite3_column_int64(stmt, 2);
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
        record.header = columnBytes(stmt, 9);
        if (sources) record.spec = columnBytes(stmt, 10);
        byPath_[dir + record.listed.file] = std::move(record);
    }
    if (step != SQLITE_DONE) return fail("cannot read " + file + ": " + sqlite3_errmsg(db.get()));
    // The checksums of the builds chosen, which an unchanged file keeps: a database without
    // them cannot serve, or its unchanged files would never get one.
    Statement checksums(db.get(), sources ? "SELECT filename, sha256 FROM sources ORDER BY id"
                                          : "SELECT filename, sha256 FROM packages ORDER BY id");
    if (!checksums) return fail(file + " is of an older layout");
    std::vector<std::string>& chosen = chosenByDir_[dir];
    while ((step = sqlite3_step(checksums.get())) == SQLITE_ROW) {
        chosen.push_back(columnText(checksums.get(), 0));
        const auto found = byPath_.find(dir + chosen.back());
        if (found != byPath_.end()) found->second.sha256 = columnBytes(checksums.get(), 1);
    }
    if (step != SQLITE_DONE) return fail("cannot read " + file + ": " + sqlite3_errmsg(db.get()));
    return true;
}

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

std::optional<std::optional<std::string>> PreviousRecords::spec(const std::string& path) const {
    const auto found = byPath_.find(path);
    if (found == byPath_.end() || !found->second.confirmed) return std::nullopt;
    return found->second.spec;
}

const PreviousRecords::RecordedFile* PreviousRecords::recorded(const std::string& path) const {
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : &found->second;
}

const std::vector<std::string>& PreviousRecords::chosenIn(const std::string& dir) const {
    static const std::vector<std::string> none;
    const auto found = chosenByDir_.find(dir);
    return found == chosenByDir_.end() ? none : found->second;
}
