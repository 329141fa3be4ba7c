// Finds the packages that provide the requirements of a package page: in the page's repository,
// then in its parents in chain order, on one architecture.
#pragma once

#include <vector>

#include "package_records.h"

struct configTag;
class PageFiles;

// Sets the provider of each requirement that has one. Each repository is asked with one
// statement for every capability still unprovided, through the packages that provide it by name
// in its binary package database of `arch`; a file dependency (a name beginning with "/") is
// also looked up in the file list of that architecture, after the capabilities. A repository
// without `arch`, or whose databases cannot be reached (`files` passes over them in silence), is
// passed over.
void findProviders(PageFiles& files, const configTag* ct, const char* arch,
                   std::vector<Requirement>& requirements);
