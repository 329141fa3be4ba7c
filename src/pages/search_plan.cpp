// The order of the tiers of a list (see the top of search_rows.cpp for what each reads).
#include "search_plan.h"

std::vector<Tier> planTiers(const ListTraits& list, const TextTraits& text,
                            IndexStatistics& statistics) {
    // Packages and source packages: the names in the range are few enough to be read from the
    // name index; after them the names containing T, then the rows matching in another column.
    const bool namesFromIndex = list.otherColumns && text.range;
    // Where the names beginning with T fill the page, the later tiers are never read: their
    // candidates are not worth looking up. Where they are common among the rows of the first
    // ranks, a scan in rank order finds them without reading the whole range.
    if (namesFromIndex && statistics.namesBeginning() >= text.wanted) {
        if (list.rankIndex && statistics.namesBeginningInFirstRanks() >= text.wanted)
            return {Tier::ExactName, Tier::NamesBeginningByRank, Tier::NamesContainingByRank,
                    Tier::OtherColumnsByScan};
        return {Tier::NamesFromNameIndex, Tier::NamesContainingByRank, Tier::OtherColumnsByScan};
    }
    const bool nameAlone = !list.otherColumns && text.trigrams;
    if (statistics.fewCandidates(TextTable::Searched,
                                 nameAlone ? NAME_CANDIDATES_MAX : CANDIDATES_MAX))
        return {Tier::Candidates};
    std::vector<Tier> tiers;
    if (namesFromIndex) {
        tiers.push_back(Tier::NamesFromNameIndex);
    } else if (text.range && statistics.namesInRange() < CANDIDATES_MAX) {
        tiers.push_back(Tier::NamesInRangeSorted);
    } else {
        tiers.push_back(Tier::ExactName);
        // The full-text candidates come in the table's key order, the row key order of the lists
        // that search the name alone.
        tiers.push_back(list.otherColumns ? Tier::NamesBeginningByRank
                        : text.trigrams   ? Tier::NamesBeginningAmongCandidates
                                          : Tier::NamesBeginningByScan);
    }
    if (list.otherColumns) {
        tiers.push_back(statistics.fewCandidates(TextTable::Names, CANDIDATES_MAX)
                            ? Tier::NamesContainingAmongCandidates
                            : Tier::NamesContainingByRank);
        tiers.push_back(Tier::OtherColumnsByScan);
        return tiers;
    }
    tiers.push_back(text.trigrams ? Tier::RestAmongCandidates : Tier::RestByScan);
    return tiers;
}
