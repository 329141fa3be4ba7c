// The distribution of the writer's tests: the packages that tests/fixtures/index/build_packages.sh
// built, copied into the repository "devel" of a temporary directory with its tarnwick.conf;
// ovelyn-index and the test variant of the CGI run on it, and rpm answers what the packages hold.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cgi_runner.h"
#include "program_runner.h"
#include "temp_dir.h"

class IndexSite {
  public:
    // Copies the packages into "<dir>/repo/" (RPMS.i586/, RPMS.x86_64/, SRPMS.base/) and writes
    // the configuration: repository "devel" with REPOSITORY_DIR "<dir>/repo/", downloads under
    // http://download.example/devel/ and spec files under http://show.example/devel/specs/.
    IndexSite() : IndexSite(OVELYN_INDEX_PACKAGES) {}
    // The same with the packages of the layout `packages` (such as the "latin1" one beside them).
    explicit IndexSite(const std::filesystem::path& packages);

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

// The environment ovelyn-index runs with in the tests.
std::vector<std::string> indexEnvironment();

// The package files (".rpm") of `dir`, sorted by name; `sources` picks ".src.rpm" files.
std::vector<std::filesystem::path> packageFiles(const std::filesystem::path& dir, bool sources);

// `rpm -qp <arguments> <file>`: what rpm reports for the package, one line per entry.
std::vector<std::string> rpmQuery(const std::filesystem::path& file,
                                  const std::vector<std::string>& arguments);
