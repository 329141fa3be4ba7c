/*
 * Sets up a temporary package repository with its configuration, runs ovelyn-index on it, and
 * reads results back from the written databases or, for comparison, from the packages through rpm.
 * Constructing the site writes the configuration that index() passes on, and databaseRows() reads
 * files that exist only after a run. Failures in the helpers are recorded without stopping the
 * test, so callers still get a result to examine.
 */
#include "index_site.h"

#include "database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

IndexSite::IndexSite(const fs::path& packages) {
    // Needed before the copies: fs::copy creates the target folder itself but not its missing
    // parents.
    fs::create_directories(repository());
    for (const char* folder : {"RPMS.i586", "RPMS.x86_64", "SRPMS.base"})
        fs::copy(packages / folder, repository() / folder, fs::copy_options::recursive);
    // The unnamed stream is destroyed when this statement ends, so the file is flushed and closed
    // before any program reads it.
    std::ofstream(config()) << "[defaults]\n"
                               "DISTRIBUTION_NAME = Orvale\n"
                               "URL_SEARCH_PREFIX = /\n"
                               "ARCHS = i586 x86_64\n"
                               "\n"
                               "[devel]\n"
                               "REPOSITORY_DIR = "
                            << repository().string()
                            << "/\n"
                               "DOWNLOAD_PREFIX = http://download.example/\n"
                               "DOWNLOAD_DIR = devel\n"
                               "SHOWFILE_PREFIX = http://show.example/\n";
}

std::set<std::string> databaseRows(const IndexSite& site, const char* database, const char* sql) {
    Connection db(openReadOnly((site.repository() / database).string()));
    Statement statement(db.get(), sql);
    EXPECT_TRUE(statement) << sql;
    // A set drops row order and merges equal rows, so comparisons cannot detect duplicates.
    std::set<std::string> found;
    while (statement.step()) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement.get()); i++) {
            const char* value = statement.text(i);
            row += (i ? " " : "") + std::string(value ? value : "NULL");
        }
        found.insert(row);
    }
    return found;
}

// Returned by value, so a caller can append variables, as the signing test does with GNUPGHOME,
// without changing other runs.
std::vector<std::string> indexEnvironment() {
    return {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0",
            "UBSAN_OPTIONS=print_stacktrace=1"};
}

std::vector<std::string> IndexSite::indexCommand(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {OVELYN_INDEX, "--config", config().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

ProgramResult IndexSite::index(const std::vector<std::string>& arguments) const {
    ProgramResult result = runProgram(indexCommand(arguments), dir(), indexEnvironment());
    // UBSan can report an error and let the program continue to exit status 0, so the text is
    // searched as well.
    if (result.err.find("Sanitizer") != std::string::npos ||
        result.err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "sanitizer report from ovelyn-index:\n" << result.err;
    return result;
}

std::vector<fs::path> packageFiles(const fs::path& dir, bool sources) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool source = name.ends_with(".src.rpm");
        // With `sources` false, "a-1.i586.rpm" is kept, while "a-1.src.rpm" and "README" are
        // dropped.
        if (name.ends_with(".rpm") && source == sources) files.push_back(entry.path());
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> rpmQuery(const fs::path& file, const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"rpm", "-qp"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(file.string());
    const ProgramResult result = runProgram(command, file.parent_path(), indexEnvironment());
    EXPECT_EQ(result.status, 0) << "rpm -qp failed on " << file << ":\n" << result.err;
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
