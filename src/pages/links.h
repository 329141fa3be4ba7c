// The links between pages, one function per kind: the request text that opens the page, with
// each value escaped for the place the link stands in. Repository and architecture go as given
// (the request parser keeps them raw, so an encoded one would miss its target); package names
// and paths go as names the parser decodes back (linkValue). A null value is the empty text.
#pragma once

#include <string>
#include <string_view>

#include "output.h"

// Where a link's request text is written: a script string inside an attribute (the argument of
// ovelyn_request), or an attribute value (the query of an address).
enum class LinkPlace { Script, Attribute };

// "repository=R&package=P&arch=A": the page of a binary package.
output::Escaped packageLink(LinkPlace place, const char* repository, const char* package,
                            const char* arch);

// "repository=R&package=P": the page of a source package.
output::Escaped sourcePackageLink(LinkPlace place, const char* repository, const char* package);

// "repository=R&package=P" with only the package name escaped as a request value: for the
// replies that escape the whole text for their own place (JSON strings, XML text).
std::string sourcePackageRequest(const char* repository, const char* package);

// "repository=R&arch=A&path=P": a directory of the file browser.
output::Escaped browseLink(LinkPlace place, const char* repository, const char* arch,
                           std::string_view path);

// "query=Q": the package search for `query`, which finds the packages providing a capability
// of that name among the others.
output::Escaped searchLink(LinkPlace place, std::string_view query);
