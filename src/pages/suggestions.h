// The suggestions for a browser's search box as a record: the names found, in byte order, of
// which the reply shows the first ten.
#pragma once

#include <set>
#include <string>

struct Request;

using SuggestedNames = std::set<std::string>;

// The reply: ["TEXT",["name",...]].
void printSuggestionsJson(const Request& request, const SuggestedNames& names);
