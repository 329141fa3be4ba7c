// The search plan as a table: for each kind of list, search text and set of numbers of the
// search index, the tiers read and the questions asked of the index (a question not needed is
// work the page does for nothing).
#include "search_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The numbers of an index, and the questions the plan asked, in order: B the names beginning
// with T, F those among the first ranks, R the names in the range, S and N whether the full-text
// table of the searched columns or of the names has fewer candidates than the bound that follows.
class TableStatistics : public IndexStatistics {
  public:
    TableStatistics(long long beginning, long long firstRanks, long long inRange,
                    long long searchedCandidates, long long nameCandidates)
        : beginning_(beginning), firstRanks_(firstRanks), inRange_(inRange),
          searchedCandidates_(searchedCandidates), nameCandidates_(nameCandidates) {}

    long long namesBeginning() override { return ask("B", beginning_); }
    long long namesBeginningInFirstRanks() override { return ask("F", firstRanks_); }
    long long namesInRange() override { return ask("R", inRange_); }
    bool fewCandidates(TextTable table, int most) override {
        const bool searched = table == TextTable::Searched;
        ask((searched ? "S" : "N") + std::to_string(most), 0);
        return (searched ? searchedCandidates_ : nameCandidates_) < most;
    }
    const std::string& asked() const { return asked_; }

  private:
    long long ask(const std::string& question, long long answer) {
        asked_ += (asked_.empty() ? "" : " ") + question;
        return answer;
    }

    long long beginning_, firstRanks_, inRange_, searchedCandidates_, nameCandidates_;
    std::string asked_;
};

constexpr ListTraits PACKAGES{true, true};
constexpr ListTraits SOURCES{true, false};
constexpr ListTraits NAME_ALONE{false, false}; // capabilities and files

constexpr long long MANY = 1'000'000;

struct Case {
    const char* what;
    ListTraits list;
    TextTraits text;
    TableStatistics statistics;
    std::vector<Tier> tiers;
    const char* asked;
};

using enum Tier;

TEST(SearchPlan, TiersAndQuestionsForEachCase) {
    const TextTraits word{true, true, 10};       // "library": trigrams and a range, a page of 10
    const TextTraits shortWord{false, true, 10}; // "qt": a range, no trigram
    const TextTraits noRange{true, false, 10};   // "%brary" or "éclair"
    Case cases[] = {
        {"packages: the first ranks hold the page of names beginning with T",
         PACKAGES,
         word,
         {10, 10, 0, MANY, MANY},
         {ExactName, NamesBeginningByRank, NamesContainingByRank, OtherColumnsByScan},
         "B F"},
        {"packages: the names beginning with T fill the page, but not among the first ranks",
         PACKAGES,
         word,
         {10, 9, 0, MANY, MANY},
         {NamesFromNameIndex, NamesContainingByRank, OtherColumnsByScan},
         "B F"},
        {"source packages have no index of the rank: no scan of the first ranks is tried",
         SOURCES,
         word,
         {10, 10, 0, MANY, MANY},
         {NamesFromNameIndex, NamesContainingByRank, OtherColumnsByScan},
         "B"},
        {"packages: a rare text is read from its candidates alone",
         PACKAGES,
         word,
         {9, 0, 0, CANDIDATES_MAX - 1, MANY},
         {Candidates},
         "B S2000"},
        {"packages: the names beginning with T do not fill the page, names containing T rare",
         PACKAGES,
         word,
         {9, 0, 0, CANDIDATES_MAX, CANDIDATES_MAX - 1},
         {NamesFromNameIndex, NamesContainingAmongCandidates, OtherColumnsByScan},
         "B S2000 N2000"},
        {"packages: names containing T common too",
         PACKAGES,
         word,
         {9, 0, 0, MANY, CANDIDATES_MAX},
         {NamesFromNameIndex, NamesContainingByRank, OtherColumnsByScan},
         "B S2000 N2000"},
        {"packages without a range: the exact name, then the names beginning with T by rank",
         PACKAGES,
         noRange,
         {0, 0, 0, MANY, MANY},
         {ExactName, NamesBeginningByRank, NamesContainingByRank, OtherColumnsByScan},
         "S2000 N2000"},
        {"a page of 20 from row 190 wants 210 names",
         PACKAGES,
         {true, true, 210},
         {209, 0, 0, MANY, MANY},
         {NamesFromNameIndex, NamesContainingByRank, OtherColumnsByScan},
         "B S2000 N2000"},
        {"capabilities: few candidates under the smaller bound",
         NAME_ALONE,
         word,
         {0, 0, 0, NAME_CANDIDATES_MAX - 1, MANY},
         {Candidates},
         "S250"},
        {"capabilities: candidates at the smaller bound; few names in the range",
         NAME_ALONE,
         word,
         {0, 0, CANDIDATES_MAX - 1, NAME_CANDIDATES_MAX, MANY},
         {NamesInRangeSorted, RestAmongCandidates},
         "S250 R"},
        {"capabilities: many names in the range; scans over the candidates",
         NAME_ALONE,
         word,
         {0, 0, CANDIDATES_MAX, MANY, MANY},
         {ExactName, NamesBeginningAmongCandidates, RestAmongCandidates},
         "S250 R"},
        {"files without trigrams: the larger bound, then scans in row order",
         NAME_ALONE,
         shortWord,
         {0, 0, MANY, MANY, MANY},
         {ExactName, NamesBeginningByScan, RestByScan},
         "S2000 R"},
        {"files without trigrams or range: no count of the range",
         NAME_ALONE,
         {false, false, 10},
         {0, 0, 0, MANY, MANY},
         {ExactName, NamesBeginningByScan, RestByScan},
         "S2000"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(planTiers(c.list, c.text, c.statistics), c.tiers) << c.what;
        EXPECT_EQ(c.statistics.asked(), c.asked) << c.what;
    }
}

} // namespace
