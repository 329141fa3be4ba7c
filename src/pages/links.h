// The links between pages, one function per kind: the request text that opens the page, with
// each value escaped for the place the link stands in. Repository and architecture go as given
// (the request parser keeps them raw, so an encoded one would miss its target); package names
// and paths go as names the parser decodes back (linkValue). A null value is the empty text.
#pragma once

#include <string>
#include <string_view>

#include "output.h"

struct Request;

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

// The query of the search for the source packages of one maintainer: this, then the name.
inline constexpr std::string_view MAINTAINER_QUERY = "$maintainer$";

// "query=$maintainer$M&search_sources=true": the search for the source packages of maintainer
// `maintainer` (null: the empty name) in the repositories searched by default.
output::Escaped maintainerSearchLink(LinkPlace place, const char* maintainer);

// "repository=R&arch=A&path=P": a directory of the file browser.
output::Escaped browseLink(LinkPlace place, const char* repository, const char* arch,
                           std::string_view path);

// "query=Q": the package search for `query`, which finds the packages providing a capability
// of that name among the others.
output::Escaped searchLink(LinkPlace place, std::string_view query);

// How the page follows a link to another view.
enum class LinkStyle {
    OnClick,       // href=#reply onclick='ovelyn_request("...")'
    ScriptAddress, // href='javascript:ovelyn_request("...")'
    Window,        // href='<URL_SEARCH_PREFIX>?...&searchbox=true' style="color:black"
                   // target='ovelyn': the embedding page in a window of its own
};

// The attributes of an <a> element that opens a view, in `style`; while a DocumentLinks lives,
// href="?<request>&format=html" (and the document's lang) in every style, followed for Window
// by style="color:black".
output::Escaped packageTarget(LinkStyle style, const char* repository, const char* package,
                              const char* arch);
output::Escaped sourcePackageTarget(LinkStyle style, const char* repository, const char* package);
output::Escaped browseTarget(LinkStyle style, const char* repository, const char* arch,
                             std::string_view path);
// The package search for `query` (see searchLink).
output::Escaped searchTarget(LinkStyle style, std::string_view query);
// The search of the source packages of `maintainer`.
output::Escaped maintainerSearchTarget(LinkStyle style, const char* maintainer);
// The search form alone (the empty request).
output::Escaped searchFormTarget(LinkStyle style);
// A page of the search: the pass-through text `queryNext` with limit and offset.
output::Escaped searchPageTarget(LinkStyle style, std::string_view queryNext, int limit,
                                 long long offset);

// While it lives, the *Target functions write plain addresses that keep the document format and
// the language of `request`. One at a time.
class DocumentLinks {
  public:
    explicit DocumentLinks(const Request& request);
    ~DocumentLinks();
    DocumentLinks(const DocumentLinks&) = delete;
    DocumentLinks& operator=(const DocumentLinks&) = delete;
};

// "&format=html", and "&lang=<lang>" when `request` names a language, escaped for an attribute:
// what keeps a plain address in the document format and its language.
output::Escaped documentKeys(const Request& request);
