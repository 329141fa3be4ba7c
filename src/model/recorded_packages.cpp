// Reading a listed package's header, from its file or from what was recorded of it.
#include "recorded_packages.h"

const RecordedPackages* recordedPackages = nullptr;

Header RecordedPackages::header(const std::string& path) const {
    const std::string* image = headerImage(path);
    if (!image) return nullptr;
    // headerImport takes a writable image, though with HEADERIMPORT_COPY it only copies it.
    return headerImport(const_cast<char*>(image->data()), static_cast<unsigned>(image->size()),
                        HEADERIMPORT_COPY);
}
void (*packageHeaderRead)(const configTag* ct, int arch, const char* path, Header h) = nullptr;

int readListedHeader(const configTag* ct, int arch, rpmts* ts, const char* path, Header* h,
                     std::string* reason, PackageFileBytes* bytes) {
    Header recorded = recordedPackages ? recordedPackages->header(path) : nullptr;
    int result = HEADER_READ;
    if (recorded) {
        *h = recorded;
        if (bytes) bytes->recorded(recordedPackages->sha256(path));
    } else
        result = getHeaderWithReason(ts, path, h, reason, bytes);
    if (result == HEADER_READ && packageHeaderRead) packageHeaderRead(ct, arch, path, *h);
    return result;
}
