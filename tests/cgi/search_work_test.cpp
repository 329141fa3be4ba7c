// The work of the package search, pinned. Over the generated distribution of the tests, each
// search of the benchmark's list (bench/run.sh: both architectures, with files and sources, the
// first page of 10 rows) reads its lists as the search page reads them, and the steps of the
// library's virtual machine that their statements take are counted as the search budget counts
// them, with a progress handler. A search that takes more steps than its ceiling below (twice
// what it took when the ceiling was recorded), or a list whose rows did not all come from the
// tiers of the indexed plan, fails: a plan that stopped using the search index, or a file whose
// index is not read, shows here, where the replies would stay the same. The counts are those of
// the library on fixed files, the same on any machine and under any load.
#include "database.h"
#include "search_rows.h"
#include "search_statements.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kDistribution = OVELYN_GENERATED_DISTRIBUTION;

struct Search {
    const char* words;
    long long ceiling; // steps of every list of the search together
};

// Twice the steps each search took when recorded (the count then after the ceiling).
const Search kSearches[] = {
    {"zephyrine", 3406},      // 1703
    {"library", 69268},       // 34634
    {"lib", 151356},          // 75678
    {"x", 199700},            // 99850
    {"qt", 32698},            // 16349
    {"python devel", 202530}, // 101265
    {"lib%so", 203066},       // 101533
    {"l_b", 163102},          // 81551
    {"LiBrArY", 69268},       // 34634
    {"éclair", 1004},         // 502
    {"qqqqqqq", 742},         // 371
    {"readme", 66744},        // 33372
};

struct ListWork {
    long long steps = 0;
    bool byIndex = false;
};

int countStep(void* steps) {
    ++*static_cast<long long*>(steps);
    return 0;
}

// The rows of the page of `list` in `file` for the search text, read to the end.
ListWork readList(const std::string& file, const search_sql::SearchList& list,
                  const SearchText& text) {
    sqlite3* db = openReadOnly((kDistribution / file).string());
    if (!db) throw std::runtime_error("cannot open " + file);
    // The schema is read before the count starts: the plan's work alone is counted.
    sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    ListWork work;
    sqlite3_progress_handler(db, 1, countStep, &work.steps);
    {
        SearchRows rows(db, list, text);
        while (rows.step()) {
        }
        work.byIndex = rows.readByIndex();
    }
    sqlite3_close(db);
    return work;
}

TEST(SearchWork, EverySearchOfTheBenchmarkStaysWithinItsStepsOnTheIndexedPlan) {
    configureDatabaseLibrary();
    for (const Search& search : kSearches) {
        const SearchText text{search_sql::patternsOf(search.words), 10, 0};
        long long steps = 0;
        std::string lists;
        auto count = [&](const std::string& file, const search_sql::SearchList& list) {
            const ListWork work = readList(file, list, text);
            EXPECT_TRUE(work.byIndex) << search.words << ": " << list.table << " of " << file
                                      << " was not read by the indexed plan";
            steps += work.steps;
            lists += " " + std::string(list.table) + "@" + file + "=" + std::to_string(work.steps);
        };
        for (const std::string arch : {"i586", "x86_64"}) {
            count("devel-" + arch + ".db", search_sql::PACKAGES);
            count("devel-" + arch + ".db", search_sql::PROVIDES);
            count("devel-" + arch + "-files.db", search_sql::FILES);
        }
        count("devel-sources.db", search_sql::SOURCES);
        EXPECT_LE(steps, search.ceiling) << search.words << ": " << steps << " steps";
        std::printf("%-14s %10lld steps;%s\n", search.words, steps, lists.c_str());
    }
}

} // namespace
