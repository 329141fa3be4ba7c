// Shared pieces of the model library tests: the RPM library set up once per test program, the
// packages and header images built from tests/fixtures/rpm, and owners of the getters' copies.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rpmfunctions.h"

namespace model_fixtures {

class RpmLibrary : public testing::Environment {
  public:
    void SetUp() override { rpminit(); }
};
inline testing::Environment* const rpmLibrary = testing::AddGlobalTestEnvironment(new RpmLibrary);

// Where build_rpms.sh put the packages (ovfix, ovfix-bare, their source packages), the signed
// copy (signed/) and the header images (images/).
inline std::filesystem::path rpmFixture(const std::string& relative) {
    return std::filesystem::path(OVELYN_BINARY_DIR) / "tests" / "rpms" / relative;
}

// The binary ovfix package; its architecture is the build machine's.
inline std::filesystem::path ovfixPackage() {
    for (const auto& entry : std::filesystem::directory_iterator(rpmFixture(""))) {
        const auto name = entry.path().filename().string();
        if (name.rfind("ovfix-1.2.3-4.ov1.", 0) == 0 && name.find(".src.rpm") == std::string::npos)
            return entry.path();
    }
    return {};
}

struct FreeRelease {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, FreeRelease>;

struct ArgvRelease {
    void operator()(char** argv) const { freeargv(argv); }
};
using OwnedArgv = std::unique_ptr<char*, ArgvRelease>;

inline std::vector<std::string> strings(char** argv, int count) {
    std::vector<std::string> out;
    for (int i = 0; argv && i < count; ++i)
        out.emplace_back(argv[i]);
    return out;
}

struct ReadHeader {
    int result;
    HeaderHandle header;
};

// getHeader with a transaction set of its own.
inline ReadHeader readHeader(const std::filesystem::path& file) {
    TransactionSetHandle ts(rpmtsCreate());
    rpmts raw = ts.get();
    Header h = nullptr;
    const int result = getHeader(&raw, file.c_str(), &h);
    return {result, HeaderHandle(h)};
}

} // namespace model_fixtures
