// The distribution of the writer's tests: package folders built with rpmbuild (by default those
// of tests/fixtures/index/build_packages.sh), copied into the repository "devel" of a temporary
// directory with its tarnwick.conf; ovelyn-index and the test variant of the CGI run on it, and
// rpm answers what the packages hold.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cgi_runner.h"
#include "program_runner.h"
#include "temp_dir.h"

class IndexSite {
  public:
    // Copies the folders RPMS.i586/, RPMS.x86_64/ and SRPMS.base/ of `packages` into
    // "<dir>/repo/" and writes the configuration: repository "devel" with REPOSITORY_DIR
    // "<dir>/repo/", downloads under http://download.example/devel/ and spec files under
    // http://show.example/devel/specs/.
    explicit IndexSite(const std::filesystem::path& packages = OVELYN_INDEX_PACKAGES);

    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path repository() const { return dir() / "repo"; }
    std::filesystem::path config() const { return dir() / "tarnwick.conf"; }

    // The command line of ovelyn-index with --config of this site and `arguments`.
    std::vector<std::string> indexCommand(const std::vector<std::string>& arguments = {}) const;
    ProgramResult index(const std::vector<std::string>& arguments = {}) const;
    CgiResult page(const std::string& queryString) const { return runCgi(dir(), queryString); }

  private:
    TempDir dir_;
};

// A test suite whose cases share one site, laid out and indexed once; a failure to set it up
// fails every case. `Suite` (the suite's own class) gives the folder of the site's packages,
// `static std::filesystem::path packages()`, and lays the site out before it is indexed,
// `static void prepare(IndexSite& site)`.
template <class Suite> class IndexedOnce : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            site = new IndexSite(Suite::packages());
            Suite::prepare(*site);
            indexed = site->index();
        } catch (const std::exception& e) {
            setupError = e.what();
        }
    }
    void SetUp() override {
        ASSERT_TRUE(site && setupError.empty()) << setupError;
        ASSERT_EQ(indexed.status, 0) << indexed.err;
    }
    static void TearDownTestSuite() {
        delete site;
        site = nullptr;
    }

    static inline IndexSite* site = nullptr;
    static inline ProgramResult indexed;
    static inline std::string setupError;
};

// The rows of `sql` in the database file `database` of the site's repository, each row's
// columns joined by " " (NULL for a null value).
std::set<std::string> databaseRows(const IndexSite& site, const char* database, const char* sql);

// The environment ovelyn-index runs with in the tests.
std::vector<std::string> indexEnvironment();

// The package files (".rpm") of `dir`, sorted by name; `sources` picks ".src.rpm" files.
std::vector<std::filesystem::path> packageFiles(const std::filesystem::path& dir, bool sources);

// `rpm -qp <arguments> <file>`: what rpm reports for the package, one line per entry.
std::vector<std::string> rpmQuery(const std::filesystem::path& file,
                                  const std::vector<std::string>& arguments);
