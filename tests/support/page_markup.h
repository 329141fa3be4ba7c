// Pieces of the markup the package pages write, as the whole-request tests expect them.
#pragma once

#include <string>

// A link that opens the view `args` in the page, labelled `text`.
std::string pageLink(const std::string& args, const std::string& text);

// The versions grid of the tests' distributions (columns i586 and x86_64) with `rows`.
std::string versionsGrid(const std::string& rows);

// A row of that grid: the repository's name, then the markup of each cell.
std::string versionsRow(const std::string& repository, const std::string& i586,
                        const std::string& x86_64);
