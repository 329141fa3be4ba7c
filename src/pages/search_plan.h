// The search plan: the tiers a search list is read in, decided from what the search index tells
// about the search text. The plan reads no database itself; it asks IndexStatistics for the
// numbers it needs, in order, and only for those, so that a plan that stops early costs no
// further count.
#pragma once

#include <cstddef>
#include <vector>

// The limits of the plan, each with what the benchmark's searches showed for it. Measured with
// the searches of the step-count test (tests/cgi/search_work_test.cpp: the searches of
// bench/run.sh, both architectures, with files and sources, the first page of 10) over the tests'
// generated distribution, one limit changed at a time: the steps of the library's virtual
// machine of the 12 searches together (647250 with the values below), and the time of five
// passes over them without the count, the median of 30 runs in three rounds on a shared machine
// (334 ms with the values below; the rounds of one build differed by up to 20%). The steps leave
// out the work the full-text tables do in their own code (reading term lists); the time has it.
//
// Where a pattern has fewer candidate rows than this, they are read and sorted; where it has
// more, a scan in ranking order finds the rows of a page after a few hundred rows on average.
// Seen: 500: 344005 steps, 282 ms; 1000: 452568, 286 ms; 2000: 647250, 334 ms; 4000: 1555961,
// 587 ms; 8000: 3829475 steps. Above 2000 both rise steeply; below it the steps fall further and
// the time did not rise on this distribution, which is smaller than the benchmark's (bench/run.sh,
// scale 1): a lower bound is to be measured there before it is taken.
inline constexpr int CANDIDATES_MAX = 2000;
// The lists that search the name alone read the full-text candidates of T's trigrams in their
// own order, as far as the page needs them: the question whether they are few is worth less there
// and is put with this smaller bound. Seen: 60: 644207 steps, 382 ms; 125: 645247; 250: 647250,
// 334 ms; 500: 651256; 1000: 690613, 362 ms; 2000: 698613. Below 250 the steps hardly change
// (0.5%) and the time did not fall; above 500 the steps rise.
inline constexpr int NAME_CANDIDATES_MAX = 250;
// Where the first RANK_SCAN_PER_ROW rows per row of the page, in the order of the row keys, hold
// the rows of the page, a scan in that order finds them sooner than a sort of every name in the
// range. Seen: 5: 679852 steps; 10: 683996, 362 ms; 25: 647250, 334 ms; 50: 657298, 349 ms;
// 100: 675554 steps: the fewest steps at 25; the times did not tell the values apart.
inline constexpr long long RANK_SCAN_PER_ROW = 25;
// Reading a trigram's term list costs about this many times less per row than looking up and
// checking a candidate row: a trigram held by more rows than this times those of the rarest one
// costs more to read than the candidates it could drop. Seen: 10, 20 and 40: 647250 steps; 80:
// 647267; 160: 647352; 387 ms at 10, 334 ms at 40, 329 ms at 160, within the machine's noise.
// What it saves is the reading of term lists, which the steps do not see: the value stands on
// the steps' small rise above it and on no time measured here.
inline constexpr long long TERM_ROWS_PER_CANDIDATE = 40;
// A pair of characters held by more trigrams than this is left out of the full-text query.
// Seen: 647250 steps from 16 to 256: no search of the list depends on it. Its one two-letter run
// (qt) is in no trigram of either table of pairs (no candidate at once), and the commonest pair
// of the generated capability names ("or") is held by 60 trigrams, within the bound, so that
// every pair of these names narrows the query.
inline constexpr std::size_t PAIR_TRIGRAMS_MAX = 64;

// One tier: a statement of the list's rows that all come before those of the next tier, in the
// list's own order. "Beginning" names begin with T and differ from it; "containing" names contain
// T without beginning with it; "the rest" are the rows whose name does not begin with T.
enum class Tier {
    ExactName,                      // the names equal to T
    NamesFromNameIndex,             // the names beginning with T or equal to it, from the name
                                    // index over T's range
    NamesInRangeSorted,             // the names beginning with T or equal to it, read over T's
                                    // range and sorted
    NamesBeginningByRank,           // from the index of the row rank (or the name index)
    NamesBeginningAmongCandidates,  // a scan of the full-text candidates in key order
    NamesBeginningByScan,           // a scan in the order of the row keys
    NamesContainingByRank,          // from the index of the row rank (or the name index)
    NamesContainingAmongCandidates, // the candidates of the full-text table of names, sorted
    OtherColumnsByScan,             // rows matching in another column alone, a scan in row order
    Candidates,                     // every row among the full-text candidates, sorted
    RestAmongCandidates,            // the rest, a scan of the full-text candidates in key order
    RestByScan,                     // the rest, a scan in the order of the row keys
};

// What the plan needs to know of a list.
struct ListTraits {
    bool otherColumns; // it searches columns other than the name (packages, source packages)
    bool rankIndex;    // an index holds its names in the order of the row keys
};

// What the plan needs to know of the search text and the page.
struct TextTraits {
    bool trigrams;    // T has a run of three characters or more
    bool range;       // T begins with an ASCII literal run: its names lie in a range
    long long wanted; // rows of the page, those skipped included
};

// The full-text tables of a list.
enum class TextTable {
    Searched, // over every searched column
    Names,    // over the names alone (the lists with other columns)
};

// The numbers the plan asks of the search index.
class IndexStatistics {
  public:
    virtual ~IndexStatistics() = default;
    // How many names begin with T, counted up to the rows of the page.
    virtual long long namesBeginning() = 0;
    // How many of the first RANK_SCAN_PER_ROW rows per row of the page, in the order of the row
    // keys, have a name beginning with T other than T, counted up to the rows of the page.
    virtual long long namesBeginningInFirstRanks() = 0;
    // How many names lie in T's range, counted up to CANDIDATES_MAX.
    virtual long long namesInRange() = 0;
    // Whether `table` has fewer than `most` candidate rows for T.
    virtual bool fewCandidates(TextTable table, int most) = 0;
};

// The tiers of a list for a search text, in reading order.
std::vector<Tier> planTiers(const ListTraits& list, const TextTraits& text,
                            IndexStatistics& statistics);
