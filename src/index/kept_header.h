// A header image kept from the reading of the lists until its database row is written: packed
// while it waits (most of a header is file names and texts, which pack to a fraction), or, for
// a header taken from the records of the last run, the recorded image itself.
#pragma once

#include <string>

class KeptHeader {
  public:
    // Packs `image`; empty when it cannot be packed.
    static KeptHeader packed(const std::string& image);
    // Refers to `image`, which outlives this.
    static KeptHeader recorded(const std::string& image);

    bool empty() const { return !recorded_ && packed_.empty(); }
    // The image as it was given; empty when it cannot be unpacked.
    std::string image() const;

  private:
    std::string packed_;
    const std::string* recorded_ = nullptr;
};
