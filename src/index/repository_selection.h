// Which configured repositories a run writes.
#pragma once

#include <string>
#include <vector>

struct configTag;

// The repositories of the registry starting at `first` named by `tags`, or all of them when
// `tags` is empty, each once and in configuration order (which puts parents before children,
// since a PARENT must be defined earlier). A tag that is not configured is put into `unknown`
// (the first such) and gives an empty result.
std::vector<configTag*> selectRepositories(configTag* first, const std::vector<std::string>& tags,
                                           std::string& unknown);
