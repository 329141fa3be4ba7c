// hold_fixture NAME: builds the fixture tests/fixtures/NAME/ in a temporary directory, prints
// the directory's path on a line of its own, and removes it again when standard input ends. The
// tests written in Python use it to get the fixtures the C++ tests get.
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>

#include "fixture.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold_fixture NAME\n");
        return 2;
    }
    try {
        const TempDir dir;
        buildFixture(argv[1], dir);
        std::cout << dir.path().string() << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hold_fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
