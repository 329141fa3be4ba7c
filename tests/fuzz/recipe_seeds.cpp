// Seeds of the structure-aware header fuzzer: writes the recipe (header_recipe.h) of the header
// of each package file or header image given.
//   fuzz_recipe_seeds OUTDIR FILE...
#include <rpm/rpmts.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "header_recipe.h"
#include "rpmfunctions.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR FILE...\n", argv[0]);
        return 2;
    }
    rpminit();
    const TransactionSetHandle ts(rpmtsCreate());
    for (int i = 2; i < argc; i++) {
        rpmts raw = ts.get();
        Header h = nullptr;
        if (getHeader(&raw, argv[i], &h) != HEADER_READ) {
            std::fprintf(stderr, "%s: cannot read the header\n", argv[i]);
            return 1;
        }
        const HeaderHandle header(h);
        const std::string name = std::filesystem::path(argv[i]).filename().string() + ".recipe";
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary);
        out << recipeOfHeader(h);
        if (!out) {
            std::fprintf(stderr, "%s: cannot write the recipe\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
