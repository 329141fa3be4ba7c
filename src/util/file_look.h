// One look at a file by its name: what fstat tells of the file the name leads to now, and its
// first bytes (a database file's header), through one descriptor. The checks a request makes of
// a database file before it opens or attaches it (its version, the name to open it by, what the
// reply notes of it) share one look, so that they cost one open and agree on one file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

inline constexpr std::size_t FILE_HEADER_BYTES = 100; // a database file's header

struct FileLook {
    int openError = 0; // errno of the open; 0 when the file opened
    bool statted = false;
    struct stat status {};   // when statted
    bool headerRead = false; // the read did not fail; `header` may be shorter at the file's end
    std::string header;      // up to FILE_HEADER_BYTES
};

FileLook lookAtFile(const std::string& file);
