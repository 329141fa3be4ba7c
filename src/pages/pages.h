// The pages the entry dispatches to. Each reads the request record and the registry, writes its
// frame and body to standard output and its diagnostics to standard error. A page of one
// repository is handed the configured repository the request names.
#pragma once

struct Request;
struct configTag;

void printQueryResponse(const Request& request);                    // package search
void printSpecialQueryResponse(const Request& request);             // "$..." queries
void printPackageData(const Request& request, configTag& ct);       // binary package
void printSourcePackageData(const Request& request, configTag& ct); // source package
void printFileBrowser(const Request& request, configTag& ct);       // file tree browser
void printInputForm(const Request& request);                        // the search form
void printSuggestions(const Request& request);                      // OpenSearch suggestions
