// The documents of "format=html": a view as one whole HTML document that needs no script, for
// text browsers, simple screen reader modes and search engines. The document holds the page's
// own fragments (what the page format writes, its reply elements unwrapped) with the site's
// style sheet, the title, a canonical link to the view's address and the search form; its links
// to other views are plain addresses that keep the document format (links.h, DocumentLinks).
#pragma once

#include <functional>

#include "output.h"

struct Request;

// Writes the document of the view whose request text (escaped for an attribute, without
// "format") is `view`: the page that `printPage` writes in the page format, unwrapped.
void printDocument(const Request& request, const output::Escaped& view,
                   const std::function<void()>& printPage);

// The request texts of the views, for their canonical links, from the keys each view reads.
output::Escaped binaryPackageView(const Request& request); // repository, package, arch
output::Escaped sourcePackageView(const Request& request); // repository, package
output::Escaped searchView(const Request& request); // the pass-through pairs, limit and offset
output::Escaped browseView(const Request& request); // repository, arch, path

// The document of the empty request: the search form alone.
void printFormDocument(const Request& request);

template <class Render> struct RecordOf;
template <class Record> struct RecordOf<void (*)(const Request&, const Record&)> {
    using type = Record;
};

// The renderer of a page's document: the page renderer `render`, whose address `view` gives.
// It fits the route table as every renderer does.
template <auto render, auto view>
void printAsDocument(const Request& request,
                     const typename RecordOf<decltype(render)>::type& record) {
    printDocument(request, view(request), [&] { render(request, record); });
}
