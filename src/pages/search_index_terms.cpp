// The full-text query and the name range of a search text.
#include "search_index_terms.h"

#include <vector>

namespace {

bool isWildcard(char c) {
    return c == '%' || c == '_';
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
std::string quotedTerm(const std::vector<std::string_view>& chars, std::size_t from) {
    std::string term = "\"";
    for (std::size_t i = from; i < from + 3; ++i)
        for (char c : chars[i])
            term += c == '"' ? std::string("\"\"") : std::string(1, c);
    return term + "\"";
}

} // namespace

std::string trigramQuery(std::string_view text) {
    std::string query;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = at;
        while (end < text.size() && !isWildcard(text[end]))
            ++end;
        const std::vector<std::string_view> chars = characters(text.substr(at, end - at));
        // Pieces that cover the run without overlapping, the last one ending with the run: as
        // selective as all of them nearly always, and fewer lists to read.
        const std::size_t count = chars.size();
        for (std::size_t i = 0; i + 3 <= count; i += 3)
            query += (query.empty() ? "" : " AND ") + quotedTerm(chars, i);
        if (count >= 3 && count % 3 != 0) query += " AND " + quotedTerm(chars, count - 3);
        at = end + 1;
    }
    return query;
}

std::optional<NameRange> prefixRange(std::string_view text) {
    std::string low;
    for (char c : text) {
        if (isWildcard(c)) break;
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        low += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (low.empty()) return std::nullopt;
    std::string high = low;
    ++high.back(); // an ASCII byte: no carry
    return NameRange{low, high};
}
