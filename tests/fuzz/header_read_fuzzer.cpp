// Fuzzer of header reading: the first byte chooses the kind of file (bit 0: a header image
// ".hdr", else a package file ".rpm"; bit 1: package digests and signatures are not checked, so
// that altered headers get through), the rest is the file. What getHeader reads goes through the
// model library (model_exercise.h).
#include <rpm/rpmlog.h>
#include <rpm/rpmts.h>

#include <cstdint>

#include "fuzz_check.h"
#include "input_file.h"
#include "model_exercise.h"
#include "rpmfunctions.h"

namespace {
rpmts transactionSet;
const InputFile* headerImage;
const InputFile* packageFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rpminit();
    rpmlogSetMask(RPMLOG_MASK(RPMLOG_EMERG)); // the library keeps every message it logs
    transactionSet = rpmtsCreate();
    headerImage = new InputFile("input.hdr");
    packageFile = new InputFile("input.rpm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool image = data[0] & 1;
    rpmtsSetVSFlags(transactionSet, (data[0] & 2) ? RPMVSF_MASK_NODIGESTS | RPMVSF_MASK_NOSIGNATURES
                                                  : RPMVSF_DEFAULT);
    const char* path = (image ? headerImage : packageFile)->write(data + 1, size - 1);
    Header h = nullptr;
    const int result = getHeader(&transactionSet, path, &h);
    if (result != HEADER_READ) {
        FUZZ_CHECK(!h);
        FUZZ_CHECK(result == HEADER_UNREADABLE || (image && result == HEADER_IMAGE_TOO_LARGE));
        return 0;
    }
    const HeaderHandle header(h);
    FUZZ_CHECK(headerGetString(h, RPMTAG_NAME)); // a header without a name is not a package
    exerciseModel(h);
    return 0;
}
