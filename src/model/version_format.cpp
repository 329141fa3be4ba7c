// The [epoch:]version[-release] text of a package version.
#include <cstdio>

#include "rpmfunctions.h"

// Writes into the caller's buffer and returns it: epoch 1, version 2.0, release 3 give "1:2.0-3";
// epoch 0 or an empty release drops its separator too. Text beyond bufsize - 1 characters is cut.
char* printrpmversion(char* s, int bufsize, long epoch, const char* version, const char* release) {
    const auto size = static_cast<std::size_t>(bufsize);
    if (release[0] != '\0') {
        if (epoch != 0)
            std::snprintf(s, size, "%ld:%s-%s", epoch, version, release);
        else
            std::snprintf(s, size, "%s-%s", version, release);
    } else {
        if (epoch != 0)
            std::snprintf(s, size, "%ld:%s", epoch, version);
        else
            std::snprintf(s, size, "%s", version);
    }
    return s;
}
