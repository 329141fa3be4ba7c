// The indexed search plan against the plain statements, over the distributions that the fixture
// step derives from the generated one (fixtures/differential/make_copies.cpp): large enough that
// the plan's tiers and early stops come into play (more candidate rows than the plan sorts, for
// the common words), plus hostile names. Every page of a fixed list of searches is asked of the
// same databases twice, once as written and once from a copy with the search index dropped (so
// the page runs its plain statements there), and the two replies must be the same bytes. A third
// copy holds part of the search index only (the full-text tables without the index of the row
// rank and the tables of trigrams): a tier that does not prepare there hands the rest of the list
// to the plain statement, and the replies must be the same bytes again.
#include "cgi_runner.h"
#include "text_replace.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kArchs = {"i586", "x86_64"};

// The number of rows that `sql` counts in `file`.
long long countRows(const fs::path& file, const std::string& sql, const std::string& contains) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    long long count = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, contains.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

// The three distributions that the fixture step derives from the generated one.
const fs::path kCopies = OVELYN_DIFFERENTIAL_COPIES;
const fs::path kIndexed = kCopies / "indexed";
const fs::path kPlain = kCopies / "plain";
const fs::path kPartial = kCopies / "partial";

// The most rows any list of the search has, read from the plain databases: the last page is the
// one that holds its last row.
long long longestList(const fs::path& dir, const std::string& query) {
    std::string text = query;
    std::replace(text.begin(), text.end(), ' ', '%');
    const std::string contains = "%" + text + "%";
    long long longest = 0;
    for (const std::string& arch : kArchs) {
        const fs::path binary = dir / ("devel-" + arch + ".db");
        longest = std::max(
            {longest,
             countRows(binary,
                       "SELECT count(*) FROM packages WHERE name LIKE ?1 OR summary LIKE ?1 OR "
                       "version LIKE ?1 OR description LIKE ?1",
                       contains),
             countRows(binary,
                       "SELECT count(*) FROM provided JOIN provides ON provided.id = id_provided "
                       "JOIN packages ON packages.id = id_package WHERE provided.name LIKE ?1",
                       contains),
             countRows(dir / ("devel-" + arch + "-files.db"),
                       "SELECT count(*) FROM files JOIN packages_files_rel ON files.id = id_file "
                       "WHERE files.name LIKE ?1",
                       contains)});
    }
    return std::max(longest, countRows(dir / "devel-sources.db",
                                       "SELECT count(*) FROM sources WHERE name LIKE ?1 OR "
                                       "summary LIKE ?1 OR version LIKE ?1 OR description LIKE ?1",
                                       contains));
}

// The two texts from a little before the first byte where they differ.
std::string whereTheyDiffer(const std::string& indexed, const std::string& plain) {
    const auto at = std::mismatch(indexed.begin(), indexed.end(), plain.begin(), plain.end());
    const std::size_t from = std::max<std::ptrdiff_t>(0, at.first - indexed.begin() - 200);
    return "indexed: ..." + indexed.substr(from, 600) + "\nplain:   ..." + plain.substr(from, 600);
}

std::string urlEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return encoded;
}

// The searches, in groups that run as tests of their own.
const std::vector<std::vector<std::string>> kQueryGroups = {
    {"zephyrine", "library", "lib"},                           // rare, common, very common
    {"x", "qt", "zq", "Zq", "#@", "e"},                        // one and two letters
    {"python devel", "gtk  devel", "lib%so", "l_b", "%", "_"}, // several words, wildcards
    {"zq%ca", "zq_", "%zq", "so%li", "ib%zq"},                 // pairs of letters with more
    {"LiBrArY", "Zephyrine",
     "\xc3\xa9"
     "clair",
     "\xc3\x89"
     "CLAIR"}, // case, non-ASCII
    {"qqqqqqq", "onlyinfilesword", "quo\"te's",
     "zq\xff"
     "ab",
     "\xc3(ab"}, // none, files, hostile
};

class IndexedSearch : public testing::TestWithParam<std::size_t> {};

TEST_P(IndexedSearch, GivesThePlainStatementsRepliesOnEveryPage) {
    int compared = 0;
    for (const std::string& query : kQueryGroups[GetParam()]) {
        const long long rows = longestList(kPlain, query);
        for (const bool more : {false, true})
            for (const int limit : {1, 10, 100}) {
                const int perPage = std::min(limit, 20); // the request keeps at most 20
                const long long last = rows > 0 ? (rows - 1) / perPage * perPage : 0;
                for (const long long offset : {0LL, 1LL, 10LL, last, last + perPage}) {
                    std::string request = "query=" + urlEncoded(query) +
                                          "&search_x86_64=true&limit=" + std::to_string(limit) +
                                          "&offset=" + std::to_string(offset);
                    if (more) request += "&search_files=true&search_sources=true";
                    const CgiResult indexed = runCgi(kIndexed, request);
                    const CgiResult plain = runCgi(kPlain, request);
                    ASSERT_EQ(indexed.status, 0) << request << "\n" << indexed.err;
                    ASSERT_TRUE(indexed.out == plain.out)
                        << request << "\n"
                        << whereTheyDiffer(indexed.out, plain.out);
                    ASSERT_EQ(replacedAll(indexed.err, kIndexed.string(), "DIR"),
                              replacedAll(plain.err, kPlain.string(), "DIR"))
                        << request;
                    ++compared;
                }
            }
    }
    EXPECT_EQ(compared, static_cast<int>(kQueryGroups[GetParam()].size()) * 2 * 3 * 5);
}

INSTANTIATE_TEST_SUITE_P(QueryGroups, IndexedSearch,
                         testing::Range<std::size_t>(0, kQueryGroups.size()));

// Where a tier does not prepare, the plain statement gives the rest of the page: the common
// words, whose later tiers read the index of the row rank, on their first pages and beyond.
TEST(IndexedSearchPartialIndex, GivesThePlainStatementsReplies) {
    for (const char* query : {"lib", "l_b", "python devel", "library", "zephyrine"})
        for (const char* page :
             {"limit=10&offset=0", "limit=20&offset=10", "limit=20&offset=200"}) {
            const std::string request = "query=" + urlEncoded(query) + "&search_x86_64=true&" +
                                        page + "&search_files=true&search_sources=true";
            const CgiResult partial = runCgi(kPartial, request);
            const CgiResult plain = runCgi(kPlain, request);
            ASSERT_EQ(partial.status, 0) << request << "\n" << partial.err;
            ASSERT_TRUE(partial.out == plain.out) << request << "\n"
                                                  << whereTheyDiffer(partial.out, plain.out);
        }
    const std::string tables = "SELECT count(*) FROM sqlite_master WHERE name LIKE ?1";
    EXPECT_EQ(countRows(kPartial / "devel-i586.db", tables, "packages_search_rank"), 0);
    EXPECT_EQ(countRows(kPartial / "devel-i586.db", tables, "%_trigrams"), 1);
    EXPECT_GT(countRows(kPartial / "devel-i586.db", tables, "%_text"), 0);
}

// The copy really lacks the search index, and the distribution has it: else the test above
// compares the plain statements with themselves.
TEST(IndexedSearchFixture, OnlyTheIndexedCopyHoldsTheSearchIndex) {
    const std::string tables = "SELECT count(*) FROM sqlite_master WHERE name LIKE ?1";
    for (const char* file : {"devel-i586.db", "devel-x86_64-files.db", "devel-sources.db"}) {
        EXPECT_GT(countRows(kIndexed / file, tables, "%_text"), 0) << file;
        EXPECT_GT(countRows(kIndexed / file, tables, "%nocase"), 0) << file;
        EXPECT_EQ(countRows(kPlain / file, tables, "%_text"), 0) << file;
        EXPECT_EQ(countRows(kPlain / file, tables, "%nocase"), 0) << file;
    }
    EXPECT_GT(countRows(kIndexed / "devel-i586.db",
                        "SELECT count(*) FROM packages_text WHERE packages_text MATCH ?1", "lib"),
              2000); // more candidates than the plan sorts: the common words take the tiers
}

} // namespace
