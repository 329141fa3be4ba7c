// The path search: a search text that begins with "/" (with file search on) looks for packaged
// files by their full path instead of their base name. The directory part of the text is walked
// down the file tree from the root; the names of that directory that begin with the last part
// are the matches, the one equal to it first. Where the whole text names a directory, its
// entries are listed as in the file browser.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <vector>

#include "search_records.h"

struct Request;

// Whether the request's search text is a path for the file lists.
bool isPathSearch(const Request& request);

// The file rows of one page (`limit` rows after `offset`) of the path search `path` in the
// file-list database `files` (none when it is null or the directory part is not found).
std::vector<FileRow> gatherPathFiles(sqlite3* files, std::string_view path, int limit, int offset);

// One page of the entries of the directory that `path` names in `files`, placed under
// `repository` and `arch` for its links; absent when `path` names no directory there.
std::optional<PathDirectory> gatherPathDirectory(sqlite3* files, std::string_view path,
                                                 const char* repository, const char* arch,
                                                 int limit, int offset);
