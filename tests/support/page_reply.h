// Expected pieces of whole replies, shared by the tests of the package and special query pages.
#pragma once

#include <cstddef>
#include <string>

// The XML reply of a page that writes its page element and its title element: `body` in the
// default "queryreply" element, then `title` followed by the distribution name " :: Orvale" of
// the test fixtures.
std::string xmlPage(const std::string& body, const std::string& title);

// How often `piece` occurs in `text`, overlapping occurrences included.
std::size_t countOf(const std::string& text, const std::string& piece);
