// Copies of string vectors and memory blocks that report a lack of memory as null.
#include <cstdlib>
#include <cstring>

#include "rpmfunctions.h"

char** dupnargv(char* const* argv, int count) {
    if (!argv) return nullptr;
    const auto entries = static_cast<std::size_t>(count < 0 ? 0 : count);
    auto** copy = static_cast<char**>(std::calloc(entries + 1, sizeof(char*)));
    if (!copy) return nullptr;
    for (std::size_t i = 0; i < entries; ++i) {
        copy[i] = strdup(argv[i]);
        if (!copy[i]) {
            freeargv(copy);
            return nullptr;
        }
    }
    return copy;
}

void* memndup(const void* memp, std::size_t size) {
    void* copy = std::malloc(size);
    if (copy && size > 0) std::memcpy(copy, memp, size);
    return copy;
}
