// The suggestions as the OpenSearch reply: the text and the first names found.
#include <cstddef>

#include "json_members.h"
#include "request.h"
#include "suggestions.h"

namespace {

constexpr std::size_t SUGGESTIONS_MAX = 10;

} // namespace

void printSuggestionsJson(const Request& request, const SuggestedNames& names) {
    {
        JsonArray reply;
        reply.text(request.query);
        reply.next();
        JsonArray suggestions;
        std::size_t count = 0;
        for (auto name = names.begin(); name != names.end() && count < SUGGESTIONS_MAX;
             ++name, ++count)
            suggestions.text(*name);
    }
    emitJson("\n");
}
