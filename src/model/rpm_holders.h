// Move-only owners of the C handles the header readers use: tag containers, RPM I/O streams
// and gzip files.
#pragma once

#include <rpm/rpmio.h>
#include <rpm/rpmtd.h>
#include <zlib.h>

#include <memory>
#include <type_traits>

// A fresh tag container whose data is released with it.
class TagData {
  public:
    TagData() : td_(rpmtdNew()) {}
    rpmtd get() const { return td_.get(); }

  private:
    struct Release {
        void operator()(rpmtd td) const { rpmtdFree(td); }
    };
    std::unique_ptr<std::remove_pointer_t<rpmtd>, Release> td_;
};

struct RpmStreamClose {
    void operator()(FD_t fd) const { Fclose(fd); }
};
using RpmStream = std::unique_ptr<std::remove_pointer_t<FD_t>, RpmStreamClose>;

struct GzFileClose {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<std::remove_pointer_t<gzFile>, GzFileClose>;
