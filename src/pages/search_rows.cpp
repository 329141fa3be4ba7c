// Reading one page of a search list: the plain statement, or the tiers of the indexed plan.
//
// The rows of a list come in this order: the name keys (name equals T, begins with T, contains
// T), then the keys of the row alone and the table's key. The indexed plan reads them as tiers
// whose rows all come before those of the next tier, each tier in the list's own order, and
// stops once it has the rows up to the end of the page:
//   - where the names beginning with T fill the page (packages and source packages whose T has
//     a range): those names. Packages: where a scan of the first ranks (RANK_SCAN_PER_ROW rows
//     per row of the page, in the order of the row keys) finds them, the names equal to T, then a
//     scan in the order of the row keys; else, and for source packages, sorted from the name
//     index (which holds the row rank) over T's range;
//   - else, for a rare T (fewer than CANDIDATES_MAX candidate rows in the full-text table, or
//     NAME_CANDIDATES_MAX for the lists that search the name alone, which read the candidates in
//     order below anyway; for each run of two letters one of the trigrams that hold it counts,
//     where the full-text table has a table of pairs): the plain statement over those candidate
//     rows alone (read once, and bound as a JSON array), and for the lists that search the name
//     alone, the names of two characters equal to T;
//   - else first the rows whose name begins with T. Packages and source packages: sorted from
//     the name index over T's range. Capabilities and files: when the name index holds fewer than
//     CANDIDATES_MAX names in T's range, the plain statement over them. Else (or where T begins
//     with a wildcard or a byte that is not ASCII, so that it has no range) the names equal to T,
//     then a scan in the order of the row keys;
//   - then the rows whose name contains T without beginning with it. Packages and source
//     packages: from the full-text table of their names where T is rare there, else sorted from
//     the name index; then the rows that match in another column, by a scan in the order of the
//     row keys. Capabilities and files: by a scan in the order of the row keys, over the
//     full-text candidates where T has trigrams.
// Whether T is rare is asked of a full-text table with the trigrams of T that narrow most for
// what their term lists cost, as the table of trigrams beside it shows (see chosenTrigrams);
// where that table shows that more rows than the bound hold them all, the question is not put,
// and where it shows a trigram of T in no row, no row is a candidate.
// Every tier applies the list's own condition, so a candidate that only looks like a match is
// dropped as the plain statement drops it. Which way a tier takes changes what it costs, never
// its rows. Each tier is prepared when the one before it has given all its rows; where one does
// not prepare (a database with part of the search index), the plain statement gives the rest of
// the page.
#include "search_rows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "layout_version.h"
#include "search_index_terms.h"
#include "search_plan.h"

namespace {

using search_sql::SearchList;

std::string name(const SearchList& list) {
    return std::string(list.table) + ".name";
}

std::string order(const SearchList& list) {
    return std::string(" ORDER BY ") + list.nameKeys + ", " + list.rowKeys;
}

// The list's rows that also meet `condition`, sorted as the plain statement sorts them.
std::string sortedTier(const SearchList& list, const std::string& condition) {
    return std::string("SELECT ") + list.columns + " FROM " + list.tables + " WHERE " + list.joins +
           list.matches + " AND " + condition + order(list) + " LIMIT :want";
}

// The rows meeting `condition` read in the order of the row keys, without a sort.
std::string scannedTier(const SearchList& list, const std::string& condition) {
    return std::string("SELECT ") + list.columns + " FROM " + list.rankTables + " WHERE " +
           list.joins + condition + " ORDER BY " + list.rankOrder + " LIMIT :want";
}

// The rows meeting `condition` among the full-text candidates, read in the table's key order
// (the order of the row keys of the lists that search the name alone).
std::string candidateScan(const SearchList& list, const std::string& condition) {
    const std::string text = list.textIndex;
    return std::string("SELECT ") + list.columns + " FROM " + text + " CROSS JOIN " + list.tables +
           " WHERE " + text + " MATCH :match AND " + list.table + ".id = " + text + ".rowid AND " +
           list.joins + condition + " ORDER BY " + text + ".rowid LIMIT :want";
}

// The candidate rows found by fewCandidates, bound as :candidates.
std::string candidates(const SearchList& list) {
    return std::string(list.table) + ".id IN (SELECT value FROM json_each(:candidates))";
}

// The candidate rows of a list that searches the name alone, and the names of two characters
// equal to T without case: a two-letter T has no trigram in them.
std::string nameCandidates(const SearchList& list) {
    return "(" + candidates(list) + " OR " + name(list) + " COLLATE NOCASE = :exact)";
}

std::string inRange(const SearchList& list) {
    return name(list) + " COLLATE NOCASE >= :low AND " + name(list) + " COLLATE NOCASE < :high";
}

std::string candidateList(const char* textIndex) {
    return std::string("SELECT rowid FROM ") + textIndex + " WHERE " + textIndex +
           " MATCH :trigrams LIMIT :most";
}

// How many names begin with T, counted up to the end of the page, from the name index.
std::string prefixCount(const SearchList& list) {
    return std::string("SELECT count(*) FROM (SELECT 1 FROM ") + list.table + " INDEXED BY " +
           list.nameIndex + " WHERE " + inRange(list) + " AND " + name(list) +
           " LIKE :prefix LIMIT :offset + :limit)";
}

std::string rangeCount(const SearchList& list) {
    return std::string("SELECT count(*) FROM (SELECT 1 FROM ") + list.table + " WHERE " +
           inRange(list) + " LIMIT :most)";
}

// The names beginning with T other than T.
std::string prefixedOnly(const SearchList& list) {
    return name(list) + " LIKE :prefix AND " + name(list) + " <> :exact";
}

// How many of the first RANK_SCAN_PER_ROW rows per row of the page, in the order of the row keys,
// have a name meeting `condition`, counted up to the end of the page, from the index of the row
// rank.
std::string rankScanCount(const SearchList& list, const std::string& condition) {
    return std::string("SELECT count(*) FROM (SELECT 1 FROM (SELECT ") + name(list) + " FROM " +
           list.table + " INDEXED BY " + list.rankIndex + " ORDER BY " + list.rankOrder +
           " LIMIT :scan) AS " + list.table + " WHERE " + condition + " LIMIT :offset + :limit)";
}

// The rows of the page: those skipped, then those shown.
long long wanted(const SearchValues& values) {
    return static_cast<long long>(values.text.offset) + values.text.limit;
}

Statement prepare(sqlite3* db, const std::string& sql, const SearchValues& values) {
    Statement statement(db, sql);
    if (!statement) return statement;
    statement.bindNamed(":exact", values.text.patterns.exact);
    statement.bindNamed(":prefix", values.text.patterns.prefix);
    statement.bindNamed(":contains", values.text.patterns.contains);
    statement.bindNamed(":trigrams", values.trigrams);
    statement.bindNamed(":match", values.scanMatch);
    statement.bindNamed(":candidates", values.candidates);
    if (values.range) {
        statement.bindNamed(":low", values.range->low);
        statement.bindNamed(":high", values.range->high);
    }
    statement.bindNamedInteger(":limit", values.text.limit);
    statement.bindNamedInteger(":offset", values.text.offset);
    statement.bindNamedInteger(":most", CANDIDATES_MAX);
    statement.bindNamedInteger(":scan", RANK_SCAN_PER_ROW * wanted(values));
    return statement;
}

// The trigrams of `textIndex` that hold `pair`, from its table of pairs (see the schema); none
// when there is no such table, or more than PAIR_TRIGRAMS_MAX of them (a common pair, which
// narrows little).
std::optional<std::vector<std::string>> pairTrigrams(sqlite3* db, const char* textIndex,
                                                     const std::string& pair) {
    Statement statement(db, std::string("SELECT trigram FROM ") + textIndex +
                                "_pairs WHERE pair = ?1 LIMIT " +
                                std::to_string(PAIR_TRIGRAMS_MAX + 1));
    if (!statement) return std::nullopt;
    statement.bind(1, pair);
    std::vector<std::string> trigrams;
    int rc;
    while ((rc = statement.stepResult()) == SQLITE_ROW)
        if (const char* trigram = statement.text(0)) trigrams.emplace_back(trigram);
    if (rc != SQLITE_DONE || trigrams.size() > PAIR_TRIGRAMS_MAX) return std::nullopt;
    return trigrams;
}

// The rows of a full-text table that hold each trigram, from its table of trigrams, which lists
// every trigram of the table: 0 for an ASCII trigram it does not list, folded here as the
// tokenizer folds it; -1 for any other trigram it does not list (its rows are not known).
class TrigramRows {
  public:
    TrigramRows(sqlite3* db, const char* textIndex)
        : lookup_(db,
                  std::string("SELECT rows FROM ") + textIndex + "_trigrams WHERE trigram = ?1") {}
    explicit operator bool() const { return static_cast<bool>(lookup_); }

    long long operator()(const std::string& trigram) {
        const auto known = rows_.find(trigram);
        if (known != rows_.end()) return known->second;
        lookup_.reset();
        lookup_.bind(1, trigram);
        return rows_[trigram] = lookup_.step() ? lookup_.integer(0) : isAscii(trigram) ? 0 : -1;
    }

  private:
    Statement lookup_;
    std::map<std::string, long long> rows_;
};

// What a full-text table is asked for the text, and the fewest of its rows that hold every
// trigram asked, as its table of trigrams shows them (0 where it shows no more); `inNoRow` where
// that table shows a trigram of the text in none of its rows, so that nothing need be asked.
struct TrigramChoice {
    std::string match;
    long long atLeast = 0;
    bool inNoRow = false;
};

// The fewest rows of at most `total` that hold every one of `trigrams`: each misses at most the
// rows that do not hold it.
long long rowsHoldingAll(const std::vector<std::string>& trigrams, TrigramRows& rows,
                         long long total) {
    long long missing = 0;
    for (const std::string& trigram : std::set<std::string>(trigrams.begin(), trigrams.end())) {
        const long long held = rows(trigram);
        if (held < 0 || held > total) return 0; // not known, or `total` bounds nothing
        missing += total - held;
    }
    return std::max(0LL, total - missing);
}

// The trigrams of the text that the full-text table of `list`, `textIndex`, is asked for, chosen
// by the rows its table of trigrams shows for each (a trigram that is not ASCII and that the table
// does not list is always asked):
//   - where one is held by no row: nothing (see TrigramChoice);
//   - where one is held by fewer than CANDIDATES_MAX rows: that rarest one, and those held by at
//     most TERM_ROWS_PER_CANDIDATE times as many rows; the candidates are then fewer than
//     CANDIDATES_MAX, as they are for all the trigrams;
//   - else, for the lists that search the name alone (`eachRun`), the rarest trigram of each
//     literal run: the trigrams of a run mostly come together, and where that gives too many
//     candidates, the tiers that follow read them in order only as far as the page needs;
//   - else the trigrams that cover the text.
// Where the table of trigrams is missing, the trigrams that cover the text, with no bound.
TrigramChoice chosenTrigrams(sqlite3* db, const SearchList& list, const char* textIndex,
                             const SearchValues& values, bool eachRun) {
    const std::string_view exact = values.text.patterns.exact.c_str();
    TrigramRows rows(db, textIndex);
    if (!rows) return {values.trigrams};
    const std::vector<std::vector<std::string>> runs = runTrigrams(exact);
    long long rarest = -1;
    for (const std::vector<std::string>& run : runs)
        for (const std::string& trigram : run)
            if (const long long held = rows(trigram); held >= 0 && (rarest < 0 || held < rarest))
                rarest = held;
    if (rarest == 0) return {"", 0, true};
    std::vector<std::string> asked;
    if (rarest >= 0 && rarest < CANDIDATES_MAX) {
        for (const std::vector<std::string>& run : runs)
            for (const std::string& trigram : run)
                if (const long long held = rows(trigram);
                    held < 0 || held <= rarest * TERM_ROWS_PER_CANDIDATE)
                    asked.push_back(trigram);
        return {allOf(asked)};
    }
    if (eachRun) {
        for (const std::vector<std::string>& run : runs) {
            const std::string* runRarest = nullptr;
            for (const std::string& trigram : run) {
                if (rows(trigram) < 0)
                    asked.push_back(trigram);
                else if (!runRarest || rows(trigram) < rows(*runRarest))
                    runRarest = &trigram;
            }
            if (runRarest) asked.push_back(*runRarest);
        }
    } else {
        asked = coveringTrigrams(exact);
    }
    if (asked.empty()) return {""};
    // The table's largest key bounds its rows (the writers number them from 1), and is found
    // without counting them.
    Statement total(db, std::string("SELECT max(id) FROM ") + list.table);
    return {allOf(asked), total.step() ? rowsHoldingAll(asked, rows, total.integer(0)) : 0};
}

// What `textIndex` is asked for the text: its trigrams (see chosenTrigrams), and for each
// two-character run one of the trigrams that hold it where the table of pairs knows them (the
// query then narrows, and the bound of chosenTrigrams no longer holds). "[]" as the candidates
// when a trigram of the text is in no row, or a run in no trigram at all: no row of three
// characters or more holds the text.
struct CandidateQuery {
    TrigramChoice trigrams;
    std::optional<std::string> none;
};

CandidateQuery candidateQuery(sqlite3* db, const SearchList& list, const char* textIndex,
                              const SearchValues& values, bool eachRun) {
    CandidateQuery query{chosenTrigrams(db, list, textIndex, values, eachRun), std::nullopt};
    if (query.trigrams.inNoRow) return {{}, "[]"};
    for (const std::string& pair : pairRuns(values.text.patterns.exact.c_str())) {
        const std::optional<std::vector<std::string>> trigrams = pairTrigrams(db, textIndex, pair);
        if (!trigrams) continue;
        if (trigrams->empty()) return {{}, "[]"};
        query.trigrams = {withAnyOf(query.trigrams.match, *trigrams)};
    }
    return query;
}

// The rows of `textIndex` that hold what `query` asks, as a JSON array, when there are fewer
// than `most` of them (read once: the tier binds them); none when there are more (known from the
// table of trigrams, or found), or the text has no trigrams, or the statement fails.
std::optional<std::string> fewCandidates(sqlite3* db, const char* textIndex,
                                         const SearchValues& values, const CandidateQuery& query,
                                         int most) {
    if (query.none) return query.none;
    if (query.trigrams.match.empty() || query.trigrams.atLeast >= most) return std::nullopt;
    Statement statement = prepare(db, candidateList(textIndex), values);
    if (!statement) return std::nullopt;
    statement.bindNamed(":trigrams", query.trigrams.match);
    statement.bindNamedInteger(":most", most);
    std::string ids;
    int found = 0;
    int rc;
    while ((rc = statement.stepResult()) == SQLITE_ROW) {
        ids += (found++ ? "," : "") + std::to_string(statement.integer(0));
    }
    if (rc != SQLITE_DONE || found >= most) return std::nullopt;
    return "[" + ids + "]";
}

// The number a count statement gives; CANDIDATES_MAX when it does not prepare or run, so that
// the caller takes the way that needs no count.
long long count(sqlite3* db, const std::string& sql, const SearchValues& values) {
    Statement statement = prepare(db, sql, values);
    return statement.step() ? statement.integer(0) : CANDIDATES_MAX;
}

// The first rows, in the order `keys` (the name equality and the row keys), among those whose
// name meets `condition`: found in `index`, which holds the names and the row rank, so that
// only the rows of the page are read from the table.
std::string byIndex(const SearchList& list, const char* index, const std::string& condition,
                    const std::string& keys) {
    return std::string("SELECT ") + list.columns + " FROM " + list.tables + " WHERE " + list.joins +
           list.table + ".id IN (SELECT id FROM " + list.table + " INDEXED BY " + index +
           " WHERE " + condition + " ORDER BY " + keys + " LIMIT :want) ORDER BY " + keys +
           " LIMIT :want";
}

// The first rows in the order of the row keys among those whose name meets `condition`: from the
// index of the row rank, which holds the names, by a scan that stops once it has enough names;
// sorted from the name index where there is none.
std::string byRank(const SearchList& list, const std::string& condition) {
    return byIndex(list, list.rankIndex ? list.rankIndex : list.nameIndex, condition,
                   list.rankOrder);
}

// The numbers of the plan, asked of the list's database; the candidates of the last full-text
// table found to have few of them are bound as :candidates.
class DatabaseStatistics : public IndexStatistics {
  public:
    DatabaseStatistics(sqlite3* db, const SearchList& list, SearchValues& values)
        : db_(db), list_(list), values_(values) {}

    long long namesBeginning() override { return count(db_, prefixCount(list_), values_); }
    long long namesBeginningInFirstRanks() override {
        return count(db_, rankScanCount(list_, prefixedOnly(list_)), values_);
    }
    long long namesInRange() override { return count(db_, rangeCount(list_), values_); }
    bool fewCandidates(TextTable table, int most) override {
        const bool searched = table == TextTable::Searched;
        // The lists that search the name alone read the candidates in order below anyway.
        const bool eachRun = searched && !list_.otherColumns && !values_.trigrams.empty();
        const char* textIndex = searched ? list_.textIndex : list_.nameText;
        const CandidateQuery query = candidateQuery(db_, list_, textIndex, values_, eachRun);
        // The scans of the candidates that follow read the rows this query gives, the fewest it
        // could ask for what its term lists cost: a superset of the matches, as the query of
        // every trigram is.
        if (searched && !query.none && !query.trigrams.match.empty())
            values_.scanMatch = query.trigrams.match;
        std::optional<std::string> ids = ::fewCandidates(db_, textIndex, values_, query, most);
        if (ids) values_.candidates = std::move(*ids);
        return ids.has_value();
    }

  private:
    sqlite3* db_;
    const SearchList& list_;
    SearchValues& values_;
};

// The statement of one tier of `list`.
std::string tierStatement(const SearchList& list, Tier tier) {
    const std::string prefixed = name(list) + " LIKE :prefix";
    const std::string contained = name(list) + " LIKE :contains AND NOT " + prefixed;
    const std::string rest = std::string(list.matches) + " AND NOT " + prefixed;
    switch (tier) {
    case Tier::ExactName: // from the index of the names with case
        return sortedTier(list, name(list) + " = :exact");
    case Tier::NamesFromNameIndex:
        return byIndex(list, list.nameIndex, inRange(list) + " AND " + prefixed,
                       name(list) + " = :exact DESC, " + list.rankOrder);
    case Tier::NamesInRangeSorted:
        return sortedTier(list, inRange(list) + " AND " + prefixed);
    case Tier::NamesBeginningByRank:
        return byRank(list, prefixedOnly(list));
    case Tier::NamesBeginningAmongCandidates:
        return candidateScan(list, prefixedOnly(list));
    case Tier::NamesBeginningByScan:
        return scannedTier(list, prefixedOnly(list));
    case Tier::NamesContainingByRank:
        return byRank(list, contained);
    case Tier::NamesContainingAmongCandidates:
        return sortedTier(list, candidates(list) + " AND " + contained);
    case Tier::OtherColumnsByScan:
        return scannedTier(list, "NOT " + name(list) + " LIKE :contains AND " + list.otherColumns);
    case Tier::Candidates:
        return sortedTier(list, list.otherColumns ? candidates(list) : nameCandidates(list));
    case Tier::RestAmongCandidates:
        return candidateScan(list, rest);
    case Tier::RestByScan:
        return scannedTier(list, rest);
    }
    return {};
}

// The statements of the tiers of a list for the text, in order (see the top of the file).
std::vector<std::string> tiers(sqlite3* db, const SearchList& list, SearchValues& values) {
    DatabaseStatistics statistics(db, list, values);
    const std::vector<Tier> plan =
        planTiers({list.otherColumns != nullptr, list.rankIndex != nullptr},
                  {!values.trigrams.empty(), values.range.has_value(), wanted(values)}, statistics);
    std::vector<std::string> statements;
    for (const Tier tier : plan)
        statements.push_back(tierStatement(list, tier));
    return statements;
}

} // namespace

SearchRows::SearchRows(sqlite3* db, const SearchList& list, const SearchText& text, long long ahead)
    : db_(db), list_(list), values_{text, "", std::nullopt}, ahead_(ahead) {
    if (!db) return;
    if (text.limit > 0 && prepareIndexed()) return;
    values_ = {text, "", std::nullopt};
    rows_ = prepare(db, search_sql::plainStatement(list), values_);
    start_ = read_ = text.offset; // skipped by the statement
    readTo(wanted());
}

long long SearchRows::wanted() const {
    return ::wanted(values_);
}

bool SearchRows::prepareIndexed() {
    // A database without the search index stops here, before any statement is prepared.
    if (sqlite3_table_column_metadata(db_, "main", list_.textIndex, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // Nor is a search index of another layout read: its stored rank may rank otherwise.
    if (!readableSearchLayout(db_)) return false;
    // The bound patterns end at a NUL byte; so do the terms made from them.
    const std::string_view exact = values_.text.patterns.exact.c_str();
    values_.trigrams = values_.scanMatch = trigramQuery(exact);
    values_.range = prefixRange(exact);
    tiers_ = tiers(db_, list_, values_);
    rows_ = prepare(db_, tiers_.front(), values_);
    if (!rows_) return false;
    nextTier_ = 1;
    indexed_ = true;
    readTo(wanted());
    return true;
}

void SearchRows::readTo(long long end) {
    bound_ = end;
    rows_.bindNamedInteger(":want", end - start_);
    rows_.bindNamedInteger(":limit", end - start_);
}

bool SearchRows::nextTier(long long end) {
    if (nextTier_ >= tiers_.size()) return false;
    start_ = read_;
    rows_ = prepare(db_, tiers_[nextTier_++], values_);
    // A database that holds part of the search index: the plain statement gives the rest.
    if (!rows_) {
        rows_ = prepare(db_, search_sql::plainStatement(list_), values_);
        rows_.bindNamedInteger(":offset", start_);
        nextTier_ = tiers_.size();
        plainRest_ = true;
    }
    readTo(end);
    return static_cast<bool>(rows_);
}

bool SearchRows::readOn(long long end) {
    const long long given = read_ - start_;
    rows_.reset();
    readTo(end);
    for (long long skipped = 0; skipped < given; ++skipped)
        if (!rows_.step()) return false;
    return true;
}

bool SearchRows::readUpTo(long long end) {
    while (!finished_ && read_ < end) {
        const int rc = rows_.stepResult();
        if (rc == SQLITE_ROW) {
            if (++read_ > values_.text.offset) return true;
            continue;
        }
        // A statement that fails (the search budget interrupts it) ends the list, as it ends the
        // plain statement: no row of a later tier may stand in for the rows it did not give. One
        // that gave all the rows it was bound to give may have more: it runs again, bound to
        // `end`, past those it gave.
        if (rc != SQLITE_DONE)
            finished_ = true;
        else if (read_ == bound_)
            finished_ = !readOn(end);
        else
            finished_ = !nextTier(end);
    }
    return false;
}
