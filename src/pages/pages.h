// The pages the entry dispatches to. Each gathers its record from the request (and the
// configured repository the request names, for a page of one repository) and writes its
// diagnostics to standard error; the record's renderers, one per format the page answers in,
// write the reply to standard output. The route table (front/main.cpp) pairs them.
#pragma once

#include "filebrowser_records.h"
#include "latest_builds.h"
#include "package_records.h"
#include "repositories.h"
#include "search_records.h"
#include "suggestions.h"

struct Request;
struct configTag;

SearchResults gatherSearch(const Request& request);                           // package search
LatestBuilds gatherLatestQuery(const Request& request);                       // "$latest$<tag>"
BinaryPackagePage gatherBinaryPackage(const Request& request, configTag& ct); // binary package
SourcePackagePage gatherSourcePackage(const Request& request, configTag& ct); // source package
DirectoryListing gatherFileBrowser(const Request& request, configTag& ct);    // file browser
SuggestedNames gatherSuggestions(const Request& request);                     // suggestions
ConfiguredRepositories gatherRepositories(const Request& request); // the search form alone

// Whether a query is a "$latest$<tag>" one.
bool isLatestQuery(const char* query);

void printInputForm(const Request& request); // the search form
