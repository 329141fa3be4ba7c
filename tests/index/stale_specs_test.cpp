// Spec files of packages that left a repository are removed by the next run, unless another
// repository writing into the same directory still has a package of that name.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "index_site.h"

namespace fs = std::filesystem;

namespace {

// The entries of the site's "specs/" directory, without the staging directories.
std::set<std::string> specFiles(const IndexSite& site) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(site.repository() / "specs"))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

void removePackage(const fs::path& repository, const std::string& prefix) {
    for (const char* folder : {"RPMS.i586", "RPMS.x86_64", "SRPMS.base"})
        for (const auto& entry : fs::directory_iterator(repository / folder))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path());
}

TEST(StaleSpecFiles, ARunRemovesTheSpecFilesOfPackagesThatLeft) {
    const IndexSite site;
    ASSERT_EQ(site.index().status, 0);
    ASSERT_EQ(specFiles(site), (std::set<std::string>{"rtbare.spec", "rtcore-doc.spec",
                                                      "rtcore.spec", "rtextra.spec"}));
    // rtcore leaves with its subpackage rtcore-doc; a file that is no spec file stays.
    removePackage(site.repository(), "rtcore-");
    std::ofstream(site.repository() / "specs/README") << "kept\n";
    const ProgramResult result = site.index();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(specFiles(site), (std::set<std::string>{"README", "rtbare.spec", "rtextra.spec"}));
}

TEST(StaleSpecFiles, ASpecFileStaysWhileAnotherRepositoryOfTheDirectoryHasThePackage) {
    const IndexSite site;
    // "stable" shares the repository directory, and so the spec files; its sources hold rtextra.
    const fs::path stableSources = site.repository() / "SRPMS.stable";
    fs::create_directories(stableSources);
    fs::copy_file(site.repository() / "SRPMS.base/rtextra-0.9-1.src.rpm",
                  stableSources / "rtextra-0.9-1.src.rpm");
    std::ofstream(site.config(), std::ios::app)
        << "\n[stable]\nREPOSITORY_DIR = " << site.repository().string()
        << "/\nREPOSITORY_SOURCE_DIR = " << stableSources.string() << "/\n";
    ASSERT_EQ(site.index().status, 0);

    fs::remove(site.repository() / "SRPMS.base/rtextra-0.9-1.src.rpm");
    ProgramResult result = site.index({"devel"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(specFiles(site).count("rtextra.spec")) << "named by stable";

    fs::remove(stableSources / "rtextra-0.9-1.src.rpm");
    result = site.index({"stable"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(specFiles(site),
              (std::set<std::string>{"rtbare.spec", "rtcore-doc.spec", "rtcore.spec"}));
}

} // namespace
