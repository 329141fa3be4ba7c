// What the search index is asked for a search text T: the full-text query that finds every row
// containing T (and maybe some more), and the range of names, compared without case, that holds
// every name beginning with T.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The full-text query for the trigram tables: three-character pieces of the literal runs of T
// (the text between its '%' and '_' wildcards), all required. A row containing T contains each
// of them, whatever case its ASCII letters are in. Empty when no run has three characters: the
// trigram tables cannot help then.
std::string trigramQuery(std::string_view text);

// The trigrams of each literal run of T that has three characters or more, overlapping ones
// included, each once per run, with their ASCII letters in lower case (as the trigram tokenizer
// folds them); the rows containing T hold every one of them.
std::vector<std::vector<std::string>> runTrigrams(std::string_view text);

// The trigrams of T that trigramQuery asks for, with their ASCII letters in lower case.
std::vector<std::string> coveringTrigrams(std::string_view text);

// Whether every byte of `text` is ASCII: its letters are then folded alike by LIKE, by NOCASE and
// by the trigram tokenizer.
bool isAscii(std::string_view text);

// The full-text query that requires each of `trigrams`; empty for none.
std::string allOf(const std::vector<std::string>& trigrams);

// The literal runs of T of exactly two ASCII characters, in lower case (as the trigram tokenizer
// folds them): a row holding T holds such a run inside one of its trigrams, when its text has
// three characters or more. Given only where every text that T matches has three characters or
// more, or T is that one run alone (then the texts of two characters that match it are those
// equal to T without case). Empty otherwise.
std::vector<std::string> pairRuns(std::string_view text);

// The full-text query `query` (maybe empty) that also requires one of `trigrams`.
std::string withAnyOf(const std::string& query, const std::vector<std::string>& trigrams);

// The names that begin with the literal run before T's first wildcard lie, compared with NOCASE,
// in [low, high). Given only when that run is ASCII and not empty; LIKE and NOCASE then fold the
// same letters.
struct NameRange {
    std::string low;
    std::string high;
};
std::optional<NameRange> prefixRange(std::string_view text);
