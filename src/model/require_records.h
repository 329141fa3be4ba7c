// The Require records of a package, made from the requirement lists of its header.
#pragma once

#include <cstdint>

struct Require;

// Fills `*require` with one record per requirement (an array of at least one entry, so that
// it is never null) and `*requirecount` with `count`. The records take over the name and version
// texts; the arrays themselves stay the caller's. A null `versions` gives records without a
// version. False when memory runs out.
bool makeRequireRecords(char** names, const std::uint32_t* flags, char** versions, int count,
                        Require*** require, int* requirecount);
