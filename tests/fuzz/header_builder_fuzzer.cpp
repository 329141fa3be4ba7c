// Structure-aware fuzzer of the repository model library: the input is a recipe of header
// entries (header_recipe.h) with any tag, type, count and values, which the RPM library builds
// into a header, exports and imports again as a package reader would get it; the model
// library then runs on it (model_exercise.h).
#include <rpm/rpmlog.h>

#include <cstdint>
#include <cstdlib>

#include "header_recipe.h"
#include "model_exercise.h"
#include "rpmfunctions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rpminit();
    rpmlogSetMask(RPMLOG_MASK(RPMLOG_EMERG)); // the library keeps every message it logs
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HeaderHandle built(headerFromRecipe(data, size));
    // Package readers refuse headers without a name; give a recipe without one a name.
    if (!headerIsEntry(built.get(), RPMTAG_NAME)) headerPutString(built.get(), RPMTAG_NAME, "fuzz");
    if (!headerGetString(built.get(), RPMTAG_NAME)) return 0;

    unsigned blobSize = 0;
    void* blob = headerExport(built.get(), &blobSize);
    if (!blob) return 0;
    const HeaderHandle imported(headerImport(blob, blobSize, HEADERIMPORT_COPY));
    std::free(blob);
    if (imported) exerciseModel(imported.get());
    return 0;
}
