// The indexed search plan against the plain statements: over a generated distribution large
// enough that the plan's tiers and early stops come into play (more candidate rows than the plan
// sorts, for the common words), plus hostile names, every page of a fixed list of searches is
// asked of the same databases twice, once as written and once from a copy with the search index
// dropped (so the page runs its plain statements there), and the two replies must be the same
// bytes. A third copy holds part of the search index only (the full-text tables without the
// index of the row rank and the tables of trigrams): a tier that does not prepare there hands the
// rest of the list to the plain statement, and the replies must be the same bytes again.
#include "cgi_runner.h"
#include "fixture.h"
#include "program_runner.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kArchs = {"i586", "x86_64"};

// Rows that the generator does not make: names with wildcards, quotes, mixed case and non-ASCII
// letters, invalid UTF-8, a missing group, a capability several packages provide, capabilities
// of two characters (one of them a pair in no trigram), and names of files that nothing else
// holds.
const char* kHostileBinaryRows =
    "INSERT INTO packages (id, name, version, release, summary, description, groupdescr, "
    "id_source) VALUES"
    " (90001, 'lib', '1', '1', 'the lib itself', 'x', 'System/Libraries', 1),"
    " (90002, 'LIB', '1', '1', 'upper case', 'x', NULL, 1),"
    " (90003, 'Lib%_x', '1', '1', 'wildcards in the name', 'x', 'Applications/x', 1),"
    " (90004, '\xc3\x89"
    "clair-devel', '2', '1', 'p\xc3\xa2tisserie', '\xc3\xa9"
    "clair', "
    "'Graphical Desktop/x', 2),"
    " (90005, 'quo\"te''s', '1', '1', 'a \"quoted\" name', 'x', 'Documentation', 2),"
    " (90006, CAST(X'7a71ff6162' AS TEXT), '1', '1', CAST(X'c328616263' AS TEXT), 'x', "
    "'Development/x', 3),"
    " (90007, 'zq', '1', '1', 'two letters', 'x', 'graphical desktop/lower', 3),"
    " (90008, 'python-devel-debug', '1', '1', 'python', 'devel', 'System/Libraries', 3);"
    "INSERT INTO provided (id, name) VALUES (900001, 'lib%shared'), (900002, 'ZQ-cap'),"
    " (900003, '#@'), (900004, 'zQ');"
    "INSERT INTO provides (id_package, id_provided, provideflags, provideversion) VALUES"
    " (90001, 900001, 0, ''), (90002, 900001, 0, ''), (90003, 900001, 8, '1'),"
    " (1, 900002, 0, ''), (90007, 900002, 0, ''), (90005, 900003, 0, ''), (2, 900004, 0, '');";
const char* kHostileFileRows =
    "INSERT INTO files (id, name, size, mtime, parent) VALUES"
    " (9000001, 'onlyinfilesword', 0, 0, -1), (9000002, 'OnlyInFilesWord.txt', 0, 0, 9000001),"
    " (9000003, 'lib', 0, 0, 9000001), (9000004, '\xc3\x89"
    "CLAIR', 0, 0, 9000001);"
    "INSERT INTO packages_files_rel (id_file, id_user, id_group, flags, name, version, release)"
    " VALUES (9000001, 1, 1, 16877, 'lib', '1', '1'), (9000002, 1, 1, 33188, 'lib', '1', '1'),"
    " (9000002, 1, 1, 33188, 'LIB', '1', '1'), (9000003, 1, 1, 41471, 'lib', '1', '1'),"
    " (9000004, 1, 1, 33188, 'zq', '1', '1');";
const char* kHostileSourceRows =
    "INSERT INTO sources (id, name, version, release, summary, description, groupdescr) VALUES"
    " (90001, 'lib', '1', '1', 'x', 'x', 'x'), (90002, 'Zq_src', '1', '1', 'x', 'x', 'x'),"
    " (90003, '\xc3\xa9"
    "clair', '1', '1', 'x', '\xc3\x89"
    "CLAIR', 'x');";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs `sql` on the database `file`; throws with the library's message when that fails.
void execute(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(file.string() + ": " + message);
}

// Drops the search index from the database `file` of schema section `kind`, with the statements
// the benchmark uses too.
void dropSearchIndex(const fs::path& file, const std::string& kind) {
    execute(file,
            readFile(fs::path(OVELYN_SOURCE_DIR) / "bench/drop-search-index" / (kind + ".sql")));
}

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

// What the copy with part of the search index lacks, by kind of database.
const char* kPartialBinaryIndex =
    "DROP INDEX packages_search_rank; DROP TABLE packages_text_trigrams;"
    " DROP TABLE provided_text_trigrams;";
const char* kPartialSourcesIndex = "DROP TABLE sources_text_trigrams;";

// The generated distribution with the hostile rows, its copy without the search index and its
// copy with part of it.
class Distributions {
  public:
    Distributions() {
        const ProgramResult generated =
            RunningProgram({OVELYN_GENERATOR, indexed_.path().string(), "--sources", "2500",
                            "--packages", "6000", "--files", "120000"},
                           indexed_.path(), {})
                .wait(600);
        if (generated.status != 0) throw std::runtime_error("generator: " + generated.err);
        for (const std::string& arch : kArchs) {
            runSql(indexed_, "devel-" + arch + ".db", kHostileBinaryRows);
            runSql(indexed_, "devel-" + arch + "-files.db", kHostileFileRows);
        }
        runSql(indexed_, "devel-sources.db", kHostileSourceRows);
        for (const auto& entry : fs::directory_iterator(indexed_.path()))
            if (entry.path().extension() == ".db") {
                fs::copy_file(entry.path(), plain_.path() / entry.path().filename());
                fs::copy_file(entry.path(), partial_.path() / entry.path().filename());
            }
        for (const std::string& arch : kArchs) {
            dropSearchIndex(plain_.path() / ("devel-" + arch + ".db"), "binary");
            dropSearchIndex(plain_.path() / ("devel-" + arch + "-files.db"), "files");
        }
        dropSearchIndex(plain_.path() / "devel-sources.db", "sources");
        for (const std::string& arch : kArchs)
            execute(partial_.path() / ("devel-" + arch + ".db"), kPartialBinaryIndex);
        execute(partial_.path() / "devel-sources.db", kPartialSourcesIndex);
        const std::string configuration = readFile(indexed_.path() / "tarnwick.conf");
        for (TempDir* copy : {&plain_, &partial_})
            copy->write("tarnwick.conf",
                        replaced(configuration, indexed_.path().string(), copy->path().string()));
    }

    const TempDir& indexed() const { return indexed_; }
    const TempDir& plain() const { return plain_; }
    const TempDir& partial() const { return partial_; }

  private:
    TempDir indexed_;
    TempDir plain_;
    TempDir partial_;
};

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
    const Distributions d;
    int compared = 0;
    for (const std::string& query : kQueryGroups[GetParam()]) {
        const long long rows = longestList(d.plain().path(), query);
        for (const bool more : {false, true})
            for (const int limit : {1, 10, 100}) {
                const int perPage = std::min(limit, 20); // the request keeps at most 20
                const long long last = rows > 0 ? (rows - 1) / perPage * perPage : 0;
                for (const long long offset : {0LL, 1LL, 10LL, last, last + perPage}) {
                    std::string request = "query=" + urlEncoded(query) +
                                          "&search_x86_64=true&limit=" + std::to_string(limit) +
                                          "&offset=" + std::to_string(offset);
                    if (more) request += "&search_files=true&search_sources=true";
                    const CgiResult indexed = runCgi(d.indexed().path(), request);
                    const CgiResult plain = runCgi(d.plain().path(), request);
                    ASSERT_EQ(indexed.status, 0) << request << "\n" << indexed.err;
                    ASSERT_TRUE(indexed.out == plain.out)
                        << request << "\n"
                        << whereTheyDiffer(indexed.out, plain.out);
                    ASSERT_EQ(replaced(indexed.err, d.indexed().path().string(), "DIR"),
                              replaced(plain.err, d.plain().path().string(), "DIR"))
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
    const Distributions d;
    for (const char* query : {"lib", "l_b", "python devel", "library", "zephyrine"})
        for (const char* page :
             {"limit=10&offset=0", "limit=20&offset=10", "limit=20&offset=200"}) {
            const std::string request = "query=" + urlEncoded(query) + "&search_x86_64=true&" +
                                        page + "&search_files=true&search_sources=true";
            const CgiResult partial = runCgi(d.partial().path(), request);
            const CgiResult plain = runCgi(d.plain().path(), request);
            ASSERT_EQ(partial.status, 0) << request << "\n" << partial.err;
            ASSERT_TRUE(partial.out == plain.out) << request << "\n"
                                                  << whereTheyDiffer(partial.out, plain.out);
        }
    const std::string tables = "SELECT count(*) FROM sqlite_master WHERE name LIKE ?1";
    EXPECT_EQ(countRows(d.partial().path() / "devel-i586.db", tables, "packages_search_rank"), 0);
    EXPECT_EQ(countRows(d.partial().path() / "devel-i586.db", tables, "%_trigrams"), 1);
    EXPECT_GT(countRows(d.partial().path() / "devel-i586.db", tables, "%_text"), 0);
}

// The copy really lacks the search index, and the distribution has it: else the test above
// compares the plain statements with themselves.
TEST(IndexedSearchFixture, OnlyTheIndexedCopyHoldsTheSearchIndex) {
    const Distributions d;
    const std::string tables = "SELECT count(*) FROM sqlite_master WHERE name LIKE ?1";
    for (const char* file : {"devel-i586.db", "devel-x86_64-files.db", "devel-sources.db"}) {
        EXPECT_GT(countRows(d.indexed().path() / file, tables, "%_text"), 0) << file;
        EXPECT_GT(countRows(d.indexed().path() / file, tables, "%nocase"), 0) << file;
        EXPECT_EQ(countRows(d.plain().path() / file, tables, "%_text"), 0) << file;
        EXPECT_EQ(countRows(d.plain().path() / file, tables, "%nocase"), 0) << file;
    }
    EXPECT_GT(countRows(d.indexed().path() / "devel-i586.db",
                        "SELECT count(*) FROM packages_text WHERE packages_text MATCH ?1", "lib"),
              2000); // more candidates than the plan sorts: the common words take the tiers
}

} // namespace
