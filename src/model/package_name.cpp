// The package name of a source package file name.
#include <cstring>

#include "rpmfunctions.h"

int getPackageNameFromFile(char* name) {
    char* last = std::strrchr(name, '-');
    if (!last) return 0;
    *last = '\0';
    if (char* second = std::strrchr(name, '-')) {
        *second = '\0';
        return 0;
    }
    *last = '-';
    return 1;
}
