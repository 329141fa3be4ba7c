// Pieces the binary and source package pages write alike: the placeholder for absent values, the
// home page address, and a dependency with its comparison signs.
#pragma once

#include <string_view>

// `value`, or the translated placeholder for a value the databases do not hold (SQL NULL, a
// missing row, an unresolvable path). The text lives until the process ends.
std::string_view shownValue(const char* value);

// Writes a home page address: a link when its scheme is http, https or ftp, else escaped text
// (the placeholder when absent), so that a "javascript:" or "data:" address held in a database
// never becomes a link that runs when clicked.
void printHomepage(const char* url);

// Writes a dependency: its name, then, when `version` is not empty, the comparison signs of
// `flags` and the version.
void printDependency(std::string_view name, int flags, const char* version);
