// Keeping the model library's directory listings of one repository and writing them out.
#include "listed_files.h"

#include <string>

#include "database_file.h"
#include "headerlist.h"

namespace {

ListedFiles* listening = nullptr; // the ListedFiles the model library's listings reach

// The directory whose listing is that of list `arch` of `ct`: its own, not a parent's.
std::string ownDirectory(const configTag* ct, int arch) {
    if (arch < 0) return ct->repository_source_dir;
    return std::string(ct->repository_dir) + "RPMS." + ct->arch[arch] + "/";
}

} // namespace

ListedFiles::ListedFiles(const configTag* ct) : ct_(ct), parts_(ARCHS_PER_REPOSITORY + 1) {
    listening = this;
    packageFilesListed = &ListedFiles::onListed;
}

ListedFiles::~ListedFiles() {
    packageFilesListed = nullptr;
    listening = nullptr;
}

const std::vector<ListedPackageFile>& ListedFiles::of(int arch) const {
    std::lock_guard<std::mutex> hold(lock_);
    return parts_[arch + 1];
}

void ListedFiles::onListed(const configTag* ct, int arch, const char* dir,
                           const std::vector<ListedPackageFile>& files) {
    ListedFiles* listed = listening;
    if (!listed || listed->ct_ != ct || arch + 1 >= static_cast<int>(listed->parts_.size()) ||
        ownDirectory(ct, arch) != dir)
        return;
    std::lock_guard<std::mutex> hold(listed->lock_);
    listed->parts_[arch + 1] = files;
}

void writePackageFiles(DatabaseFile& file, const std::vector<ListedPackageFile>& files) {
    Insert insert(file, "INSERT INTO package_files (file, size, mtime_ns, name, arch, epoch, "
                        "version, release, buildtime) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const ListedPackageFile& listed : files) {
        insert.text(listed.file.c_str()).integer(listed.size).integer(listed.mtimeNs);
        if (const std::optional<BuildIdentity>& build = listed.build) {
            insert.text(build->name.c_str()).text(build->arch.c_str()).integer(build->epoch);
            insert.text(build->version.c_str()).text(build->release.c_str());
            insert.integer(build->buildtime);
        } else {
            insert.null().null().null().null().null().null();
        }
        insert.run();
    }
}
