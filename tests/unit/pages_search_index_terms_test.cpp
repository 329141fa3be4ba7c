// What the search asks of its index for a search text: every value that LIKE matches must be
// among the candidates the trigram table gives for the full-text query, and among the names of
// the NOCASE range, checked with the real library over values that test the edges (case, wildcards,
// quotes, multi-byte and broken UTF-8).
#include "database.h"
#include "search_index_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows go in in this order, so ids start at 1 for "library" and a failure that names row 4
// means "glibc". Some literals are split in two because a hex escape takes in all hex digits after
// it: "\xa9" followed directly by "clair" would read the c as part of the escape.
const std::vector<std::string> kValues = {"library",
                                          "LIBRARY",
                                          "libfoo.so.1",
                                          "glibc",
                                          "lib",
                                          "li",
                                          "python-devel",
                                          "Python3-Devel-x",
                                          "quo\"te",
                                          "a\"\"b",
                                          "\xc3\xa9"
                                          "clair",
                                          "\xc3\x89"
                                          "CLAIR",
                                          "zq\xff"
                                          "ab",
                                          "\xc3(abc",
                                          "x_yz%",
                                          "aBcDeFgH",
                                          "abc",
                                          "under_score",
                                          "\xe2\x82\xac"
                                          "uro"};

// These texts are put into LIKE patterns unescaped, so their '%' and '_' act as wildcards:
// "python%devel" matches both "python-devel" and "Python3-Devel-x". Short texts such as "li", and
// texts that wildcards cut into small pieces such as "x_yz", give no trigram. Enough longer ones
// must stay in the list for the counts at the end of the tests to be met.
const std::vector<std::string> kTexts = {"lib",
                                         "LiB",
                                         "library",
                                         "python%devel",
                                         "quo\"te",
                                         "\"\"",
                                         "\xc3\xa9"
                                         "clair",
                                         "CLAIR",
                                         "zq\xff"
                                         "a",
                                         "(abc",
                                         "x_yz",
                                         "_yz%",
                                         "abcdefgh",
                                         "bcdefg",
                                         "score",
                                         "\xe2\x82\xac"
                                         "ur",
                                         "%",
                                         "li"};

// Gives each test its own in-memory database with the table t and a trigram index over it, so the
// tables one test adds don't reach another.
class SearchIndexTerms : public testing::Test {
  protected:
    // A failed open returns from here at once, and the test body then doesn't run, so no test
    // works on a missing database.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // With content='t' the index keeps no copy of the names and doesn't follow inserts into t
        // by itself. With detail='none' it holds no token positions, so a query can't ask for a
        // phrase longer than one trigram; that is why the queries under test join single trigrams
        // with AND.
        execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
                "CREATE VIRTUAL TABLE t_text USING fts5(name, content='t', content_rowid='id', "
                "tokenize='trigram', detail='none', columnsize=0);");
        Statement insert(db_, "INSERT INTO t (name) VALUES (?)");
        for (const std::string& value : kValues) {
            // The statement is compiled once and used for each value. It has to be reset after the
            // step, since SQLite refuses new bindings on a statement that is still under way.
            insert.bind(1, value);
            insert.step();
            insert.reset();
        }
        // Fills the index from t. Without this step MATCH would find no rows, as the inserts above
        // went to the content table alone.
        execute("INSERT INTO t_text(t_text) VALUES ('rebuild')");
    }
    // sqlite3_close refuses to close while prepared statements are left, so the helpers and tests
    // keep theirs as local variables that are gone by now.
    void TearDown() override { sqlite3_close(db_); }

    void execute(const char* sql) {
        // The assertion leaves this helper but not its caller, so a test goes on after a failed
        // statement, with the failure recorded.
        ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }

    // The ids of the rows that `sql` gives with the texts bound in order.
    std::vector<long long> ids(const char* sql, const std::vector<std::string>& texts) {
        Statement statement(db_, sql);
        // An EXPECT, because the ASSERT macros return without a value and can't be used in a
        // function that has a result.
        EXPECT_TRUE(statement) << sqlite3_errmsg(db_);
        // SQLite numbers parameters from 1, so texts[0] goes to the first '?'.
        for (std::size_t i = 0; i < texts.size(); ++i)
            statement.bind(static_cast<int>(i) + 1, texts[i]);
        std::vector<long long> result;
        while (statement.step())
            result.push_back(statement.integer(0));
        return result;
    }

    // The first column of the rows that `sql` gives with `text` bound.
    std::vector<std::string> texts(const char* sql, const std::string& text) {
        Statement statement(db_, sql);
        EXPECT_TRUE(statement) << sqlite3_errmsg(db_);
        statement.bind(1, text);
        std::vector<std::string> result;
        while (statement.step())
            result.emplace_back(statement.text(0));
        return result;
    }

    // Null until SetUp opens it; closing a null handle does nothing.
    sqlite3* db_ = nullptr;
};

TEST_F(SearchIndexTerms, TheTrigramCandidatesHoldEveryRowThatContainsTheText) {
    // Counts the texts that were really checked, so that the test can't pass because each text was
    // skipped.
    int withQuery = 0;
    for (const std::string& text : kTexts) {
        const std::string query = trigramQuery(text);
        // LIKE over the whole table is the reference: it needs no index and ignores the case of
        // ASCII letters.
        const std::vector<long long> matching =
            ids("SELECT id FROM t WHERE name LIKE ?", {"%" + text + "%"});
        // A text without a trigram can't be narrowed down by the index, so there are no candidates
        // to compare.
        if (query.empty()) continue;
        ++withQuery;
        const std::vector<long long> candidates =
            ids("SELECT rowid FROM t_text WHERE t_text MATCH ? ORDER BY rowid", {query});
        // The check goes one way. Extra candidates are allowed, since joined trigrams say nothing
        // of their order or place in the name; a matching row that is absent would be lost to the
        // search.
        for (long long id : matching)
            EXPECT_NE(std::find(candidates.begin(), candidates.end(), id), candidates.end())
                << "text " << text << ", query " << query << ", row " << id;
    }
    EXPECT_GT(withQuery, 10);
}

// Any of the trigrams of a text, alone or together, finds every row that contains it: the search
// may leave the common ones out of its query.
TEST_F(SearchIndexTerms, EachTrigramOfTheTextFindsEveryRowThatContainsIt) {
    int withTrigrams = 0;
    for (const std::string& text : kTexts) {
        std::vector<std::string> all;
        // The runs between wildcards are flattened into one list, since a matching name must hold
        // the trigrams of all of them.
        for (const std::vector<std::string>& run : runTrigrams(text))
            all.insert(all.end(), run.begin(), run.end());
        if (all.empty()) continue;
        ++withTrigrams;
        // One query takes all the trigrams, then one more is made for each alone. "library" has
        // lib, ibr, bra, rar and ary, so it is tried with six queries.
        std::vector<std::vector<std::string>> queries = {all};
        for (const std::string& trigram : all)
            queries.push_back({trigram});
        for (const std::vector<std::string>& query : queries) {
            const std::vector<long long> candidates =
                ids("SELECT rowid FROM t_text WHERE t_text MATCH ?", {allOf(query)});
            for (long long id : ids("SELECT id FROM t WHERE name LIKE ?", {"%" + text + "%"}))
                EXPECT_NE(std::find(candidates.begin(), candidates.end(), id), candidates.end())
                    << "text " << text << ", query " << allOf(query) << ", row " << id;
        }
    }
    EXPECT_GT(withTrigrams, 10);
    using Runs = std::vector<std::vector<std::string>>;
    // Trigrams overlap, are in lower case and don't cross a wildcard. "LiBr" gives lib and ibr,
    // "ary" gives itself, and the single x is too short to give one.
    EXPECT_EQ(runTrigrams("LiBr%ary_x"), (Runs{{"lib", "ibr"}, {"ary"}}));
    // A repeated trigram is given once within its run, though "aaaa" holds it twice, but again for
    // the next run.
    EXPECT_EQ(runTrigrams("aaaa%AAA"), (Runs{{"aaa"}, {"aaa"}}));
    EXPECT_EQ(runTrigrams("ab%cd"), Runs{});
    EXPECT_EQ(allOf({"a\"b", "xyz"}), "\"a\"\"b\" AND \"xyz\"");
}

TEST_F(SearchIndexTerms, TextsWithoutThreeLiteralCharactersHaveNoQuery) {
    // Length counts in characters, not bytes: the last text has four bytes but two characters.
    for (const char* text : {"", "li", "%", "a_b", "ab%cd", "\xc3\xa9\xc3\xa9"})
        EXPECT_EQ(trigramQuery(text), "") << text;
    // The query takes fewer trigrams than runTrigrams gives, just enough to cover each run.
    // "python" splits evenly into pyt and hon; "devel" needs dev and then vel, which share the v
    // so that the end is covered.
    EXPECT_EQ(trigramQuery("python%devel"), "\"pyt\" AND \"hon\" AND \"dev\" AND \"vel\"");
    // Each trigram is a quoted FTS5 string, in which a quote is doubled, so the trigram made of a
    // quote, b and c begins with three quotes.
    EXPECT_EQ(trigramQuery("a\"bc"), "\"a\"\"b\" AND \"\"\"bc\"");
}

// The pairs table as the schema builds it for its full-text tables, here over t_text.
TEST_F(SearchIndexTerms, ThePairTrigramsFindEveryRowThatContainsTheText) {
    // The vocabulary table gives each trigram of the index once, and the trigram is filed under
    // both its pairs: "lib" under "li" and "ib". Where the two are equal, as in "aaa", UNION drops
    // the second row. WHERE true keeps the parser from reading ON CONFLICT as the ON of a join.
    execute("CREATE VIRTUAL TABLE t_text_terms USING fts5vocab(t_text, row);"
            "CREATE TABLE t_text_pairs (pair TEXT NOT NULL, trigram TEXT NOT NULL, "
            "PRIMARY KEY (pair, trigram)) WITHOUT ROWID;"
            "INSERT INTO t_text_pairs SELECT substr(term, 1, 2), term FROM t_text_terms "
            "UNION SELECT substr(term, 2, 2), term FROM t_text_terms WHERE true "
            "ON CONFLICT DO NOTHING;");
    std::vector<std::string> all = kTexts;
    // Adds texts with runs of two characters, some in mixed case or beside a wildcard, and "qz",
    // which no value holds.
    all.insert(all.end(), {"Li", "ib", "SO", "qz", "ab_", "li%so", "iB%rA", "x_", "y\"z"});
    int withPairs = 0;
    for (const std::string& text : all) {
        const std::vector<std::string> pairs = pairRuns(text);
        if (pairs.empty()) continue;
        ++withPairs;
        std::string query = trigramQuery(text);
        bool none = false;
        for (const std::string& pair : pairs) {
            const std::vector<std::string> trigrams =
                texts("SELECT trigram FROM t_text_pairs WHERE pair = ?", pair);
            // A pair without trigrams occurs in no name of three or more characters, so there can
            // be no candidates, and the query built from the empty list must not be run.
            none = none || trigrams.empty();
            query = withAnyOf(query, trigrams);
        }
        const std::vector<long long> candidates =
            none ? std::vector<long long>{}
                 : ids("SELECT rowid FROM t_text WHERE t_text MATCH ?", {query});
        // The rows of two characters are found by name, without case, where T is a pair alone.
        const std::vector<long long> shortOnes =
            ids("SELECT id FROM t WHERE name COLLATE NOCASE = ?", {text});
        // A row may come from either source. The name "li" is too short to have a trigram, so for
        // the text "li" it is found by its name, while "glibc" is found through the index.
        for (long long id : ids("SELECT id FROM t WHERE name LIKE ?", {"%" + text + "%"}))
            EXPECT_TRUE(std::find(candidates.begin(), candidates.end(), id) != candidates.end() ||
                        std::find(shortOnes.begin(), shortOnes.end(), id) != shortOnes.end())
                << "text " << text << ", query " << query << ", row " << id;
    }
    EXPECT_GT(withPairs, 5);
    // Each pair here lies in a name of at least four characters, so some trigram of that name
    // holds it.
    EXPECT_EQ(pairRuns("LI%sO"), (std::vector<std::string>{"li", "so"}));
    EXPECT_EQ(pairRuns("Li"), std::vector<std::string>{"li"});
    // "li%" also matches the name "li", which has no trigram and isn't equal to the text, so a
    // query by pairs would miss it. Runs of one or three characters are no pairs either.
    for (const char* text : {"%li", "li%", "l_", "lib", "\xc3\xa9\xc3\xa9x"})
        EXPECT_EQ(pairRuns(text), std::vector<std::string>{}) << text;
    EXPECT_EQ(withAnyOf("\"lib\"", {".so", "so1"}), "\"lib\" AND (\".so\" OR \"so1\")");
}

TEST_F(SearchIndexTerms, TheNameRangeHoldsEveryNameThatBeginsWithTheText) {
    int withRange = 0;
    for (const std::string& text : kTexts) {
        const auto range = prefixRange(text);
        // A text without a usable literal beginning has no range and isn't checked.
        if (!range) continue;
        ++withRange;
        const std::vector<long long> matching =
            ids("SELECT id FROM t WHERE name LIKE ? ORDER BY id", {text + "%"});
        // The low end belongs to the range and the high end doesn't. Both comparisons use NOCASE,
        // so that "LIBRARY" falls in the range of "lib" as it does for LIKE.
        const std::vector<long long> inRange =
            ids("SELECT id FROM t WHERE name COLLATE NOCASE >= ? AND name COLLATE NOCASE < ? "
                "ORDER BY id",
                {range->low, range->high});
        for (long long id : matching)
            EXPECT_NE(std::find(inRange.begin(), inRange.end(), id), inRange.end())
                << "text " << text << ", row " << id;
    }
    EXPECT_GT(withRange, 5);
    EXPECT_FALSE(prefixRange("%lib"));
    EXPECT_FALSE(prefixRange("\xc3\xa9"
                             "clair"));
    // The range covers the literal beginning before the first wildcard, here "lib", and ends
    // before the same text with its last letter raised by one, "lic". It may hold names that the
    // rest of the text rules out.
    EXPECT_EQ(prefixRange("LiB_x")->low, "lib");
    EXPECT_EQ(prefixRange("LiB_x")->high, "lic");
}

} // namespace
