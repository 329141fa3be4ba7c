// Reading spec files out of source package payloads and staging them for the specs directory.
#include "spec_files.h"

#include <fcntl.h>
#include <rpm/rpmfi.h>
#include <rpm/rpmfiles.h>
#include <rpm/rpmlib.h>
#include <rpm/rpmts.h>
#include <unistd.h>

#include <rpm/rpmarchive.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "headerlist.h"
#include "replacement.h"
#include "rpm_holders.h"
#include "rpmfunctions.h"

namespace {

// The library's rpmfiles and rpmfi are themselves pointer types, so the unique_ptr aliases strip
// the pointer and these deleters take the handle by value.
struct FilesRelease {
    void operator()(rpmfiles files) const { rpmfilesFree(files); }
};
using Files = std::unique_ptr<std::remove_pointer_t<rpmfiles>, FilesRelease>;

struct IteratorRelease {
    void operator()(rpmfi fi) const { rpmfiFree(fi); }
};
using FileIterator = std::unique_ptr<std::remove_pointer_t<rpmfi>, IteratorRelease>;

// The header of the package on `fd`, read without checking signatures or digests (the payload
// is read next and decompression finds damage there).
HeaderHandle readHeader(FD_t fd, const std::string& path) {
    // Reading the header leaves `fd` at the start of the payload, where readSpecFile goes on.
    const TransactionSetHandle ts = packageReader(true);
    Header h = nullptr;
    const rpmRC rc = rpmReadPackageFile(ts.get(), fd, path.c_str(), &h);
    // An untrusted or missing key still yields a header, so these two results count as success. On
    // any other result no handle owns `h` yet, so it is freed by hand.
    if (rc != RPMRC_OK && rc != RPMRC_NOTTRUSTED && rc != RPMRC_NOKEY) {
        headerFree(h);
        return nullptr;
    }
    return HeaderHandle(h);
}

// The I/O mode that reads the payload: "r." and the header's compressor, gzip when it names
// none (as rpm2cpio does).
std::string payloadMode(Header h) {
    // The string belongs to the header, so it is copied into the result. A header naming "xz"
    // gives "r.xz".
    const char* compressor = headerGetString(h, RPMTAG_PAYLOADCOMPRESSOR);
    return std::string("r.") + (compressor ? compressor : "gzip");
}

// Whether the file `path` exists and holds exactly `content`.
bool holds(const std::string& path, const std::string& content) {
    // Opening at the end makes tellg() the file's size, so a file of another length is told apart
    // without reading it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || static_cast<std::size_t>(in.tellg()) != content.size()) return false;
    std::string present(content.size(), '\0');
    in.seekg(0);
    return in.read(present.data(), static_cast<std::streamsize>(present.size())) &&
           present == content;
}

// The flag in the header decides first, and the name is only a fallback. The length must exceed 5,
// so a file called just ".spec" does not count.
bool isSpecFile(rpmfi fi) {
    if (rpmfiFFlags(fi) & RPMFILE_SPECFILE) return true;
    const char* name = rpmfiBN(fi);
    const std::size_t length = name ? std::strlen(name) : 0;
    return length > 5 && std::strcmp(name + length - 5, ".spec") == 0;
}

} // namespace

// The steps depend on each other: the header is read from the plain file, it names the compressor
// for the payload, and its file list drives the iterator over the archive. An empty result with an
// empty `error` means the archive was read to its end without finding a spec file.
std::optional<std::string> readSpecFile(const std::string& path, std::string& error) {
    error.clear();
    RpmStream fd(Fopen(path.c_str(), "r.ufdio"));
    if (!fd || Ferror(fd.get())) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return std::nullopt;
    }
    HeaderHandle header = readHeader(fd.get(), path);
    if (!header) {
        error = "cannot read its header";
        return std::nullopt;
    }
    // Fdopen puts the decompressor onto the same descriptor and returns it, so `payload` is not
    // closed separately; `fd` still owns it.
    FD_t payload = Fdopen(fd.get(), payloadMode(header.get()).c_str());
    if (!payload) {
        error = "cannot decompress its payload";
        return std::nullopt;
    }
    Files files(rpmfilesNew(nullptr, header.get(), 0, RPMFI_KEEPHEADER));
    FileIterator fi(rpmfiNewArchiveReader(payload, files.get(), RPMFI_ITER_READ_ARCHIVE));
    if (!fi) {
        error = "cannot read its payload";
        return std::nullopt;
    }
    int rc;
    // A negative value ends the loop both at the regular end and on damage; `rc` is kept to tell
    // them apart below.
    while ((rc = rpmfiNext(fi.get())) >= 0) {
        // Of several hard links to one file only one carries the data in the archive, so an entry
        // without content is passed over.
        if (!isSpecFile(fi.get()) || !rpmfiArchiveHasContent(fi.get())) continue;
        std::string content(static_cast<std::size_t>(rpmfiFSize(fi.get())), '\0');
        // One read may deliver less than asked for, so it repeats until the size from the header
        // is reached. An empty spec file skips the loop and is returned as empty content, not as
        // none.
        for (std::size_t done = 0; done < content.size();) {
            const ssize_t n =
                rpmfiArchiveRead(fi.get(), content.data() + done, content.size() - done);
            if (n <= 0) {
                error = "its payload ends inside the spec file";
                return std::nullopt;
            }
            done += static_cast<std::size_t>(n);
        }
        return content;
    }
    if (rc != RPMERR_ITER_END) {
        char* reason = rpmfileStrerror(rc);
        error = std::string("its payload is damaged: ") + (reason ? reason : "");
        // The library allocates the message, and the caller has to free it.
        std::free(reason);
    }
    return std::nullopt;
}

// The source's own name comes first, then new names as the architectures bring them. A source
// "foo" that builds "foo" and "foo-devel" on two architectures gives "foo", "foo-devel".
std::vector<std::string> specFileNames(const configTag* ct, const headerSourceList* source) {
    std::vector<std::string> names{source->name};
    std::set<std::string> seen{source->name};
    for (int a = 0; a < ARCHS_PER_REPOSITORY && ct->arch[a]; a++)
        for (const headerList* pkg = source->firstchild[a]; pkg; pkg = pkg->nextbrother)
            if (pkg->name && seen.insert(pkg->name).second) names.push_back(pkg->name);
    return names;
}

// True means only that nothing failed: a name left out and an unchanged file also return it,
// without adding anything to `replacement`.
bool stageSpecFile(const configTag* ct, const std::string& name, const std::string& content,
                   Replacement& replacement, std::string& error) {
    // A name with "/" or ".." would reach outside the directory, as the pages know.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return true;
    const std::string final = std::string(ct->repository_dir) + "/specs/" + name + ".spec";
    if (holds(final, content)) return true; // most runs change few spec files
    const std::string staging = specStagingDirectory(ct);
    std::error_code made;
    // A directory that already exists is no error, so each call can ask for it again.
    std::filesystem::create_directories(staging, made);
    if (made) {
        error = "cannot make " + staging + ": " + made.message();
        return false;
    }
    // The name is appended without a separator, so the staging path has to end in "/".
    const std::string temporary = staging + name + ".spec";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it
    // and the file is added to `replacement` only once it is complete.
    out.close();
    if (!out) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    replacement.add(temporary, final);
    return true;
}
