// The caching setting, the versions of the files read, and entity tags.
#include "caching_headers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace caching {
namespace {

// FNV-1a, 64 bits: a hash starts from the offset, and each byte is xored in before the
// multiplication. Changing either constant changes the entity tags, so caches fetch stored replies
// again.
constexpr std::uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr std::uint64_t FNV_PRIME = 0x100000001b3ULL;

void hashBytes(std::uint64_t& hash, std::string_view bytes) {
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= FNV_PRIME;
    }
}

// Hashes the number's bytes as they lie in memory, so equal tags need machines with the same byte
// order.
void hashNumber(std::uint64_t& hash, long long number) {
    hashBytes(hash, std::string_view(reinterpret_cast<const char*>(&number), sizeof number));
}

bool isBefore(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

} // namespace

std::optional<long> maxAgeSetting(const char* value) {
    if (!value || !*value) return std::nullopt;
    long seconds = 0;
    for (const char* c = value; *c; ++c) {
        const bool digit = *c >= '0' && *c <= '9';
        // Tested before the multiplication, so `seconds` cannot overflow. After 214748364 a digit
        // 7 passes, since (2147483647 - 7) / 10 is 214748364; a digit 8 gives 214748363 and is
        // refused.
        if (!digit || seconds > (LONGEST_MAX_AGE - (*c - '0')) / 10) {
            std::fprintf(stderr,
                         "WARNING: OVELYN_CACHE_MAX_AGE is not a number of seconds from 0 to %ld; "
                         "the replies carry no caching headers\n",
                         LONGEST_MAX_AGE);
            return std::nullopt;
        }
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds;
}

void FilesRead::note(const std::string& file, const FileLook& look) {
    // A failed look leaves an earlier note of the same name in place; a later successful one
    // replaces it.
    if (!look.statted || !look.headerRead) return;
    files_[file] = {static_cast<long long>(look.status.st_size), look.status.st_mtim, look.header};
}

std::optional<timespec> FilesRead::newest() const {
    std::optional<timespec> newest;
    for (const auto& [name, version] : files_)
        if (!newest || isBefore(*newest, version.modified)) newest = version.modified;
    return newest;
}

std::string FilesRead::entityTag() const {
    // By the files' own names, not their directories: the copies of a site's files on its web
    // servers give one tag.
    std::vector<std::pair<std::string_view, const FileVersion*>> files;
    // The views and pointers collected here refer into `files_`, which must not change until the
    // hash is done.
    for (const auto& [path, version] : files_) {
        const std::size_t slash = path.rfind('/');
        files.emplace_back(slash == std::string::npos ? std::string_view(path)
                                                      : std::string_view(path).substr(slash + 1),
                           &version);
    }
    // The map is ordered by full path, so /a/z comes before /b/y, and other directories could
    // reverse them. Sorting by own name removes that influence.
    std::sort(files.begin(), files.end());
    std::uint64_t hash = FNV_OFFSET;
    for (const auto& [name, version] : files) {
        // The length before each text keeps neighbouring fields apart: without it, bytes could
        // move from one field to the next and leave the hash unchanged.
        hashNumber(hash, static_cast<long long>(name.size()));
        hashBytes(hash, name);
        hashNumber(hash, version->size);
        hashNumber(hash, version->modified.tv_sec);
        hashNumber(hash, version->modified.tv_nsec);
        hashNumber(hash, static_cast<long long>(version->header.size()));
        hashBytes(hash, version->header);
    }
    // Two quotes, 16 zero-padded digits and the terminator make exactly 19.
    char tag[19];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return tag;
}

bool noneMatch(const char* ifNoneMatch, const std::string& tag) {
    if (!ifNoneMatch) return false;
    std::string_view rest = ifNoneMatch;
    // "*" counts only as the whole field; within a list it is compared like a tag.
    if (trimmed(rest) == "*") return true;
    while (!rest.empty()) {
        // Tags from entityTag hold no comma, so splitting here cannot cut one that would match.
        const std::size_t comma = rest.find(',');
        std::string_view candidate = trimmed(rest.substr(0, comma));
        if (candidate.starts_with("W/")) candidate.remove_prefix(2);
        if (candidate == tag) return true;
        // Without this exit, `comma + 1` would wrap to 0, nothing would be removed and the loop
        // would not end.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace caching
