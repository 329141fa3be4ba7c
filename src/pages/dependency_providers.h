// Finds the packages that provide the requirements of a package page: in the page's repository,
// then in its parents in chain order, on one architecture.
#pragma once

#include <vector>

#include "package_records.h"

struct configTag;
class RequestDatabases;

// Sets the provider of each requirement that has one. Each repository is asked with one
// statement for every capability still unprovided, through the packages that provide it by name
// in its binary package database of `arch`; a file dependency (a name beginning with "/") is
// also looked up in the file list of that architecture, after the capabilities. A repository
// without `arch`, or whose database does not open, is passed over.
void findProviders(RequestDatabases& databases, const configTag* ct, const char* arch,
                   std::vector<Requirement>& requirements);
