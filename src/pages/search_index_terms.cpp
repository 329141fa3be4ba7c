// The full-text query and the name range of a search text.
#include "search_index_terms.h"

#include <algorithm>
#include <utility>

namespace {

bool isWildcard(char c) {
    return c == '%' || c == '_';
}

// `text` with its ASCII letters in lower case, as LIKE and the trigram tokenizer fold them.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The characters of a run as the trigram tokenizer and LIKE read UTF-8: a byte from 0xC0 up
// starts a character that takes the continuation bytes (0x80 to 0xBF) after it; any other byte
// is a character of its own.
std::vector<std::string_view> characters(std::string_view run) {
    std::vector<std::string_view> result;
    for (std::size_t at = 0; at < run.size();) {
        std::size_t end = at + 1;
        if (static_cast<unsigned char>(run[at]) >= 0xC0)
            while (end < run.size() && (static_cast<unsigned char>(run[end]) & 0xC0) == 0x80)
                ++end;
        result.push_back(run.substr(at, end - at));
        at = end;
    }
    return result;
}

// A full-text string: the text in double quotes, a double quote in it doubled.
std::string quoted(std::string_view text) {
    std::string term = "\"";
    for (char c : text)
        term += c == '"' ? std::string("\"\"") : std::string(1, c);
    return term + "\"";
}

// The three characters from `from`, their ASCII letters in lower case, as the trigram tokenizer
// folds them.
std::string lowerTrigram(const std::vector<std::string_view>& chars, std::size_t from) {
    return asciiLower(std::string(chars[from]) + std::string(chars[from + 1]) +
                      std::string(chars[from + 2]));
}

// The literal runs of a text: the pieces between its wildcards, empty ones included.
std::vector<std::string_view> runs(std::string_view text) {
    std::vector<std::string_view> result;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = at;
        while (end < text.size() && !isWildcard(text[end]))
            ++end;
        result.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

} // namespace

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::vector<std::string> coveringTrigrams(std::string_view text) {
    std::vector<std::string> result;
    for (const std::string_view run : runs(text)) {
        const std::vector<std::string_view> chars = characters(run);
        // Pieces that cover the run without overlapping, the last one ending with the run: as
        // selective as all of them nearly always, and fewer lists to read.
        const std::size_t count = chars.size();
        for (std::size_t i = 0; i + 3 <= count; i += 3)
            result.push_back(lowerTrigram(chars, i));
        if (count >= 3 && count % 3 != 0) result.push_back(lowerTrigram(chars, count - 3));
    }
    return result;
}

std::string trigramQuery(std::string_view text) {
    return allOf(coveringTrigrams(text));
}

std::vector<std::vector<std::string>> runTrigrams(std::string_view text) {
    std::vector<std::vector<std::string>> result;
    for (const std::string_view run : runs(text)) {
        const std::vector<std::string_view> chars = characters(run);
        std::vector<std::string> trigrams;
        for (std::size_t i = 0; i + 3 <= chars.size(); ++i) {
            std::string trigram = lowerTrigram(chars, i);
            if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
                trigrams.push_back(std::move(trigram));
        }
        if (!trigrams.empty()) result.push_back(std::move(trigrams));
    }
    return result;
}

std::string allOf(const std::vector<std::string>& trigrams) {
    std::string query;
    for (const std::string& trigram : trigrams)
        query += (query.empty() ? "" : " AND ") + quoted(trigram);
    return query;
}

std::vector<std::string> pairRuns(std::string_view text) {
    std::size_t shortest = 0; // characters of the shortest text T matches
    for (const std::string_view run : runs(text))
        shortest += characters(run).size();
    shortest += std::count(text.begin(), text.end(), '_');
    std::vector<std::string> result;
    if (shortest < 3 &&
        (text.size() != 2 || !isAscii(text) || isWildcard(text[0]) || isWildcard(text[1])))
        return result;
    for (const std::string_view run : runs(text)) {
        if (run.size() != 2 || !isAscii(run)) continue;
        result.push_back(asciiLower(std::string(run)));
    }
    return result;
}

std::string withAnyOf(const std::string& query, const std::vector<std::string>& trigrams) {
    std::string group;
    for (const std::string& trigram : trigrams) {
        group += group.empty() ? "(" : " OR ";
        group += quoted(trigram);
    }
    if (group.empty()) return query;
    return (query.empty() ? "" : query + " AND ") + group + ")";
}

std::optional<NameRange> prefixRange(std::string_view text) {
    std::string low;
    for (char c : text) {
        if (isWildcard(c)) break;
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        low += c;
    }
    if (low.empty()) return std::nullopt;
    low = asciiLower(std::move(low));
    std::string high = low;
    ++high.back(); // an ASCII byte: no carry
    return NameRange{low, high};
}
