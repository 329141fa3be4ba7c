// The configured repositories as a record: what the request with no query, package or path
// answers in JSON, so that the embedding page shows the switches of the repositories there are.
#pragma once

#include <string>
#include <vector>

struct Request;

// One repository: its tag and its architectures, in the configuration's order.
struct ConfiguredRepository {
    std::string tag;
    std::vector<std::string> archs;
};

using ConfiguredRepositories = std::vector<ConfiguredRepository>;

// The reply: {"repositories":[{"tag":"devel","archs":["i586",...]},...]}.
void printRepositoriesJson(const Request& request, const ConfiguredRepositories& repositories);
