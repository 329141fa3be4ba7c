// Packing header images with zstd at its fastest level: the packing runs beside the reading of
// the packages, the unpacking beside the writing of their rows.
#include "kept_header.h"

#include <zstd.h>

namespace {

constexpr int PACKING_LEVEL = 1;

} // namespace

KeptHeader KeptHeader::packed(const std::string& image) {
    KeptHeader kept;
    if (image.empty()) return kept;
    kept.packed_.resize(ZSTD_compressBound(image.size()));
    const std::size_t size = ZSTD_compress(kept.packed_.data(), kept.packed_.size(), image.data(),
                                           image.size(), PACKING_LEVEL);
    if (ZSTD_isError(size)) {
        kept.packed_.clear();
        return kept;
    }
    kept.packed_.resize(size);
    kept.packed_.shrink_to_fit();
    return kept;
}

KeptHeader KeptHeader::recorded(const std::string& image) {
    KeptHeader kept;
    kept.recorded_ = &image;
    return kept;
}

std::string KeptHeader::image() const {
    if (recorded_) return *recorded_;
    const unsigned long long size = ZSTD_getFrameContentSize(packed_.data(), packed_.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return "";
    std::string image(size, '\0');
    const std::size_t unpacked =
        ZSTD_decompress(image.data(), image.size(), packed_.data(), packed_.size());
    if (ZSTD_isError(unpacked) || unpacked != size) return "";
    return image;
}
