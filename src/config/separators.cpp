// Trimming of separator characters from both ends of a text, in place.
#include <cstring>

#include "tarnwick.h"

char* strip_separators(char* st, const char* sepstr) {
    if (!st) return nullptr;
    const std::size_t length = std::strlen(st);
    std::size_t first = 0;
    while (first < length && std::strchr(sepstr, st[first]))
        ++first;
    std::size_t end = length;
    while (end > first && std::strchr(sepstr, st[end - 1]))
        --end;
    std::memmove(st, st + first, end - first);
    st[end - first] = '\0';
    return st;
}
