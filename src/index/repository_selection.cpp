// Choosing the repositories of a run.
#include "repository_selection.h"

#include <algorithm>

#include "tarnwick.h"

std::vector<configTag*> selectRepositories(configTag* first, const std::vector<std::string>& tags,
                                           std::string& unknown) {
    // All tags are checked before anything is selected, so one unknown tag gives an empty list
    // instead of a partial one.
    for (const std::string& tag : tags)
        if (!findRepositoryByTag(tag.c_str())) {
            unknown = tag;
            return {};
        }
    std::vector<configTag*> selected;
    // The configuration is walked, not `tags`: tags b, a, b over repositories a, b select a, b.
    for (configTag* ct = first; ct; ct = ct->next)
        if (tags.empty() || std::find(tags.begin(), tags.end(), ct->tag) != tags.end())
            selected.push_back(ct);
    return selected;
}
