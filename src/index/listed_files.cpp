// Keeping the model library's directory listings of one repository and writing them out.
#include "listed_files.h"

#include <cstdlib>
#include <memory>

#include "database_file.h"
#include "headerlist.h"
#include "recorded_packages.h"
#include "repository_files.h"

namespace {

// The model library calls plain static functions, so they find their object through this pointer,
// which the constructor sets and the destructor clears along with the two hooks. As the lists are
// built, one hook stores each directory listing and the other each header image, both under the
// list's number and one lock. writePackageFiles then joins listings and headers by entry name into
// rows.
ListedFiles* listening = nullptr; // the ListedFiles the model library's listings reach

// headerExport returns memory from malloc, which has to go back through free rather than delete.
struct FreeRelease {
    void operator()(void* p) const { std::free(p); }
};

// The tags of a header that the lists do not read, left out of its record: of each file all
// but its name, mode, owner and group, and in a binary package the changelog (the lists read the
// source package's); most of a large header.
constexpr rpmTagVal UNREAD_TAGS[] = {
    RPMTAG_FILEDIGESTS, RPMTAG_FILESIZES,   RPMTAG_LONGFILESIZES,   RPMTAG_FILEMTIMES,
    RPMTAG_FILELINKTOS, RPMTAG_FILEFLAGS,   RPMTAG_FILEVERIFYFLAGS, RPMTAG_FILERDEVS,
    RPMTAG_FILEINODES,  RPMTAG_FILEDEVICES, RPMTAG_FILELANGS,       RPMTAG_FILECOLORS,
    RPMTAG_FILECLASS,   RPMTAG_CLASSDICT,   RPMTAG_FILEDEPENDSX,    RPMTAG_FILEDEPENDSN,
    RPMTAG_DEPENDSDICT, RPMTAG_FILECAPS,    RPMTAG_FILESIGNATURES};
constexpr rpmTagVal UNREAD_BINARY_TAGS[] = {RPMTAG_CHANGELOGTIME, RPMTAG_CHANGELOGNAME,
                                            RPMTAG_CHANGELOGTEXT};

} // namespace

std::string recordedImage(Header h, int arch) {
    // Tags are deleted from a copy, because the caller's header would otherwise lose them too.
    const HeaderHandle copy(headerCopy(h));
    if (!copy) return "";
    for (const rpmTagVal tag : UNREAD_TAGS)
        headerDel(copy.get(), tag);
    // The source list is -1 and keeps its changelog; architectures count from 0.
    for (const rpmTagVal tag : UNREAD_BINARY_TAGS)
        if (arch >= 0) headerDel(copy.get(), tag);
    unsigned size = 0;
    const std::unique_ptr<void, FreeRelease> image(headerExport(copy.get(), &size));
    // The length is passed on because the image is binary and may hold zero bytes.
    return image ? std::string(static_cast<const char*>(image.get()), size) : "";
}

// One part more than there are architectures: the source list, -1, uses part 0 and architecture 0
// uses part 1. The vector is never resized afterwards, so references to its parts stay valid.
ListedFiles::ListedFiles(const configTag* ct) : ct_(ct), parts_(ARCHS_PER_REPOSITORY + 1) {
    listening = this;
    packageFilesListed = &ListedFiles::onListed;
    packageHeaderRead = &ListedFiles::onHeaderRead;
}

ListedFiles::~ListedFiles() {
    packageHeaderRead = nullptr;
    packageFilesListed = nullptr;
    listening = nullptr;
}

// The lock covers finding the part, not reading through the returned reference, so read it only
// once nothing more arrives for that list.
const std::vector<ListedPackageFile>& ListedFiles::of(int arch) const {
    std::lock_guard<std::mutex> hold(lock_);
    return parts_[arch + 1].files;
}

const std::map<std::string, KeptHeader>& ListedFiles::headersOf(int arch) const {
    std::lock_guard<std::mutex> hold(lock_);
    return parts_[arch + 1].headers;
}

void ListedFiles::onListed(const configTag* ct, int arch, const char* dir,
                           const std::vector<ListedPackageFile>& files) {
    ListedFiles* listed = listening;
    // Listings of another repository, of a list number beyond the parts, or of a directory other
    // than the list's own are ignored.
    if (!listed || listed->ct_ != ct || arch + 1 >= static_cast<int>(listed->parts_.size()) ||
        listDirectoryOf(ct, arch) != dir)
        return;
    std::lock_guard<std::mutex> hold(listed->lock_);
    listed->parts_[arch + 1].files = files;
}

void ListedFiles::onHeaderRead(const configTag* ct, int arch, const char* path, Header h) {
    ListedFiles* listed = listening;
    if (!listed || listed->ct_ != ct || arch + 1 >= static_cast<int>(listed->parts_.size())) return;
    const std::string dir = listDirectoryOf(ct, arch);
    const std::string file = path;
    // What follows the directory is the key: with "d/", the path "d/x.rpm" is kept as "x.rpm", the
    // form in which writePackageFiles looks it up.
    if (file.compare(0, dir.size(), dir) != 0) return;
    // A header taken from the records is recorded again as it was.
    const std::string* recorded = recordedPackages ? recordedPackages->headerImage(file) : nullptr;
    // Packing happens before the lock is taken, so parallel tasks do not wait for each other's
    // compression. A recorded image is only pointed to, so the records must outlive this object's
    // use.
    KeptHeader kept =
        recorded ? KeptHeader::recorded(*recorded) : KeptHeader::packed(recordedImage(h, arch));
    // Without an entry here, the package's row gets a NULL header.
    if (kept.empty()) return;
    std::lock_guard<std::mutex> hold(listed->lock_);
    listed->parts_[arch + 1].headers[file.substr(dir.size())] = std::move(kept);
}

void writePackageFiles(DatabaseFile& file, const std::vector<ListedPackageFile>& files,
                       const std::map<std::string, KeptHeader>& headers,
                       const std::map<std::string, const std::string*>* specs) {
    Insert insert(file, specs ? "INSERT INTO package_files (file, size, mtime_ns, name, arch, "
                                "epoch, version, release, buildtime, header, spec) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?,?)"
                              : "INSERT INTO package_files (file, size, mtime_ns, name, arch, "
                                "epoch, version, release, buildtime, header) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const ListedPackageFile& listed : files) {
        insert.text(listed.file.c_str()).integer(listed.size).integer(listed.mtimeNs);
        if (const std::optional<BuildIdentity>& build = listed.build) {
            insert.text(build->name.c_str()).text(build->arch.c_str()).integer(build->epoch);
            insert.text(build->version.c_str()).text(build->release.c_str());
            insert.integer(build->buildtime);
        } else {
            // Six nulls stand for name to buildtime, parameters 4 to 9, so that the header still
            // binds as the tenth.
            insert.null().null().null().null().null().null();
        }
        const auto header = headers.find(listed.file);
        // Each image is unpacked only for its own row, so the unpacked headers are never all in
        // memory together.
        header == headers.end() ? insert.null() : insert.blob(header->second.image());
        if (specs) {
            const auto spec = specs->find(listed.file);
            spec == specs->end() ? insert.null() : insert.blob(*spec->second);
        }
        // No result is checked here: a failed insert marks the file as failed, and its finish()
        // then returns false.
        insert.run();
    }
}
