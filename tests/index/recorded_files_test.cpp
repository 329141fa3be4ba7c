// What the databases record of the package files of each directory: every file, the ones left
// out as older builds, as copies of a build or as unreadable too, with its size, modification
// time and the build its header names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "index_site.h"

namespace fs = std::filesystem;

namespace {

// The row package_files should hold for `file`: size and modification time as the file system
// has them, the build as rpm reads its header (NULLs for a file that is no package).
std::string expectedRow(const fs::path& file, bool readable) {
    struct stat status;
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    const long long mtimeNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    std::string build = "NULL NULL NULL NULL NULL NULL";
    if (readable)
        build = rpmQuery(file, {"--nodigest", "--nosignature", "--qf",
                                "%{NAME} %{ARCH} %{EPOCHNUM} %{VERSION} %{RELEASE} %{BUILDTIME}"})
                    .at(0);
    return file.filename().string() + " " + std::to_string(status.st_size) + " " +
           std::to_string(mtimeNs) + " " + build;
}

class RecordedFiles : public IndexedOnce<RecordedFiles> {
  public:
    static fs::path packages() { return OVELYN_BUILDS_PACKAGES; }
    static void prepare(IndexSite& site) {
        for (const char* folder : {"RPMS.x86_64", "SRPMS.base"})
            std::ofstream(
                site.repository() / folder /
                (std::string("garbage-1-1") + (folder[0] == 'S' ? ".src.rpm" : ".x86_64.rpm")))
                << "no package\n";
    }
};

TEST_F(RecordedFiles, EveryPackageFileOfEachDirectoryIsRecordedWithItsBuild) {
    const struct {
        const char* database;
        const char* folder;
        bool sources;
    } parts[] = {{"devel-sources.db", "SRPMS.base", true},
                 {"devel-x86_64.db", "RPMS.x86_64", false},
                 {"devel-i586.db", "RPMS.i586", false}};
    for (const auto& part : parts) {
        std::set<std::string> expected;
        for (const fs::path& file : packageFiles(site->repository() / part.folder, part.sources))
            expected.insert(expectedRow(file, file.filename().string().rfind("garbage-", 0) != 0));
        EXPECT_EQ(databaseRows(*site, part.database,
                               "SELECT file, size, mtime_ns, name, arch, epoch, version, "
                               "release, buildtime FROM package_files"),
                  expected)
            << part.database;
    }
}

} // namespace
