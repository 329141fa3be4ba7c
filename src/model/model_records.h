// Allocation helpers of the repository model library: zero-filled records and arrays that grow
// by one entry, and libiberty's xstrdup for copies of texts. Records live until the process ends
// (but for the file trees a writer releases, releaseFileTree).
#pragma once

#include <cstdlib>

// string.h declares basename too; tell libiberty so.
#ifndef HAVE_DECL_BASENAME
#define HAVE_DECL_BASENAME 1
#endif
#include <libiberty/libiberty.h>

// A zero-filled record, or null when memory runs out.
template <class T> T* newRecord() {
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// Appends `value` to the array `*array` of `count` entries, growing it; the caller then counts
// one more. False when memory runs out (the array is then unchanged).
template <class T> bool appendEntry(T** array, int count, T value) {
    T* grown = static_cast<T*>(std::realloc(*array, (count + 1) * sizeof(T)));
    if (!grown) return false;
    grown[count] = value;
    *array = grown;
    return true;
}
