// HTTP caching of the replies, for a site that opts in with the environment variable
// OVELYN_CACHE_MAX_AGE: the versions of the database files a reply read make its validators
// (Last-Modified from the newest of them, a strong ETag from all of them), and the setting its
// freshness lifetime.
#pragma once

#include "file_look.h"

#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace caching {

// The longest max-age taken: larger values say nothing more to a cache.
inline constexpr long LONGEST_MAX_AGE = 2147483647;

// The max-age in seconds that the value of OVELYN_CACHE_MAX_AGE sets: none (caching headers off)
// for a null or empty value, and for a value that is not a whole number of seconds written with
// digits alone up to LONGEST_MAX_AGE, which is ignored with one warning line on standard error.
std::optional<long> maxAgeSetting(const char* value);

// The version of one database file as the reply found it: its size, modification time and the
// 100 bytes of its header (which hold the library's change counter and the writer's generation
// stamp), all of which rsync -a carries over to a copy, so that two copies of a file have one
// version while a rewritten file has another.
struct FileVersion {
    long long size = 0;
    timespec modified{};
    std::string header;
};

// The database files a reply read, by name.
class FilesRead {
  public:
    // Notes `file` as read, as `look` found it; a file that cannot be read is left out.
    void note(const std::string& file, const FileLook& look);
    void forget() { files_.clear(); }
    bool empty() const { return files_.empty(); }

    // The modification time of the newest file noted; none when none was.
    std::optional<timespec> newest() const;

    // A strong entity tag, quotes included, that changes when any file noted is replaced or
    // changed, and for nothing else: a copy of the files in another directory (with rsync -a)
    // gives the same tag.
    std::string entityTag() const;

  private:
    std::map<std::string, FileVersion> files_;
};

// Whether the value of an If-None-Match field (a null value is none) matches `tag`: "*", or a
// comma-separated list of entity tags one of which is `tag` compared weakly (a W/ prefix ignored),
// as a cache revalidating a stored reply sends.
bool noneMatch(const char* ifNoneMatch, const std::string& tag);

} // namespace caching
