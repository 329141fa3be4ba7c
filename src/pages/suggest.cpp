// OpenSearch suggestions for the search box of a browser ("format=suggest&query=TEXT"): the
// text and up to ten names of the binary packages that begin with it, in byte order, from the
// repositories and architectures the request searches:
//   ["TEXT",["name",...]]
// The comparison ignores the case of ASCII letters, as the search does; '%', '_' and '\' in the
// text are taken as they are. This file gathers the names (suggestions.h); suggest_json.cpp
// prints them.
// Request keys read: query, search_devel, search_orvale3, search_orvale2, search_orvale1,
// search_i586, search_x86_64, search_arm.
#include <set>
#include <string>
#include <string_view>

#include "database.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "search_budget.h"
#include "suggestions.h"
#include "tarnwick.h"

namespace {

constexpr char NAMES_BEGINNING[] = "SELECT DISTINCT name FROM packages WHERE name LIKE ?1 "
                                   "ESCAPE '\\' ORDER BY name LIMIT 10";

// `text` followed by '%', with the wildcards and the escape character in it escaped.
std::string prefixPattern(std::string_view text) {
    std::string pattern;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// Adds the first names of the binary package database `file` that match `pattern`; none when
// it does not open.
void addNames(RequestDatabases& databases, const std::string& file, const std::string& pattern,
              std::set<std::string>& names) {
    OpenDatabase* db = databases.open(file, nullptr);
    if (!db) return;
    Statement& rows = db->statement(NAMES_BEGINNING);
    rows.bind(1, pattern);
    while (rows.step())
        if (const char* name = rows.text(0)) names.insert(name);
}

} // namespace

// The names of every searched repository and architecture, or none for a text that is empty
// or beyond the bounds of a search.
SuggestedNames gatherSuggestions(const Request& request) {
    std::set<std::string> names;
    if (!*request.query || !isSearchWithinBounds(request.query)) return names;
    const std::string pattern = prefixPattern(request.query);
    RequestDatabases databases;
    for (const configTag* ct : request.query_repositories)
        for (int slot = 0; slot < ARCHS_PER_REPOSITORY && ct->arch[slot]; ++slot)
            if (find_query_arch(request, ct->arch[slot]) >= 0)
                addNames(databases, binaryDatabaseName(ct, ct->arch[slot]), pattern, names);
    return names;
}
