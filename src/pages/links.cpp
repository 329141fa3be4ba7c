// The request texts of the links between pages.
#include "links.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "escape.h"
#include "request.h"
#include "tarnwick.h"
#include "url_codec.h"

namespace {

// Building a string_view from a null pointer is undefined, so null is turned into an empty view
// here.
std::string_view textOf(const char* value) {
    return value ? std::string_view(value) : std::string_view();
}

// Appends "key=" and `value` escaped for `place`.
void appendPair(std::string& out, LinkPlace place, const char* key, std::string_view value) {
    // Only the value is escaped; the key goes out as it is and must be a plain literal. Callers
    // append the "&" between pairs themselves.
    out.append(key).append("=");
    if (place == LinkPlace::Script)
        escape::appendJsInAttribute(out, value);
    else
        escape::appendAttribute(out, value);
}

// The keys a plain address carries while a DocumentLinks lives.
std::optional<std::string> documentLinkKeys;

// Null when no repository is configured. The prefix is that of the first configured one, whichever
// repository the link names.
const char* searchPrefix() {
    return firstconfigtag ? firstconfigtag->configdefaults->url_search_prefix : nullptr;
}

// The attributes of a link whose request text `link(place)` builds for its place.
template <class Link> output::Escaped target(LinkStyle style, Link link) {
    // The link is passed as a callable because its escaping depends on the place, which is known
    // only once the style and the document mode have been looked at.
    output::Escaped out;
    if (documentLinkKeys) {
        // Every style becomes a plain href here, so the text is built for an attribute even where
        // the style would otherwise call the script.
        const std::string keys = link(LinkPlace::Attribute).text + *documentLinkKeys;
        // The kept keys start with "&" to follow a request. When the request is empty, as for the
        // search form, that "&" would come first, so it is dropped: "&format=html" becomes
        // "?format=html".
        out.text = "href=\"?" + (keys.starts_with('&') ? keys.substr(1) : keys) + "\"";
        if (style == LinkStyle::Window) out.text += " style=\"color:black\"";
        return out;
    }
    switch (style) {
    case LinkStyle::OnClick:
        // The script string stands in double quotes inside a single-quoted attribute, so the
        // values need the Script escaping, which covers both layers.
        out.text = "href=#reply onclick='ovelyn_request(\"" + link(LinkPlace::Script).text + "\")'";
        break;
    case LinkStyle::ScriptAddress:
        out.text = "href='javascript:ovelyn_request(\"" + link(LinkPlace::Script).text + "\")'";
        break;
    case LinkStyle::Window:
        out.text = "href='";
        escape::appendAttribute(out.text, textOf(searchPrefix()));
        out.text += "?" + link(LinkPlace::Attribute).text +
                    "&searchbox=true' style=\"color:black\" target='ovelyn'";
        break;
    }
    return out;
}

} // namespace

output::Escaped packageLink(LinkPlace place, const char* repository, const char* package,
                            const char* arch) {
    // The pairs of the source package link come first; the architecture added after them is what
    // makes it a binary package's request.
    output::Escaped link = sourcePackageLink(place, repository, package);
    appendPair(link.text.append("&"), place, "arch", textOf(arch));
    return link;
}

output::Escaped sourcePackageLink(LinkPlace place, const char* repository, const char* package) {
    output::Escaped link;
    appendPair(link.text, place, "repository", textOf(repository));
    // The name is encoded twice, for two readers: linkValue for the request parser, then the
    // escaping of the place for the page. The page's layer is undone first, so the order matters.
    appendPair(link.text.append("&"), place, "package", linkValue(package));
    return link;
}

std::string sourcePackageRequest(const char* repository, const char* package) {
    // Nothing is escaped for a place here, as the caller does that for the whole text; doing it
    // here too would escape the name twice.
    return "repository=" + std::string(textOf(repository)) + "&package=" + linkValue(package);
}

output::Escaped maintainerSearchLink(LinkPlace place, const char* maintainer) {
    // The query is read back as any query (a '+' as a blank): encoded as a query.
    const std::string query = std::string(MAINTAINER_QUERY).append(textOf(maintainer));
    // The encoded text is a buffer this function must free. appendPair copies from it, so it is
    // released only afterwards; a null result gives an empty query.
    char* encoded = url_encode(query.c_str());
    output::Escaped link;
    appendPair(link.text, place, "query", encoded ? encoded : "");
    std::free(encoded);
    link.text.append("&search_sources=true");
    return link;
}

output::Escaped browseLink(LinkPlace place, const char* repository, const char* arch,
                           std::string_view path) {
    output::Escaped link;
    appendPair(link.text, place, "repository", textOf(repository));
    appendPair(link.text.append("&"), place, "arch", textOf(arch));
    // The path is encoded like a package name, while repository and architecture stay raw, as the
    // parser expects of each.
    appendPair(link.text.append("&"), place, "path", linkValue(path));
    return link;
}

output::Escaped packageTarget(LinkStyle style, const char* repository, const char* package,
                              const char* arch) {
    // Capturing by reference is enough, since target() calls the lambda before it returns and does
    // not keep it.
    return target(style,
                  [&](LinkPlace place) { return packageLink(place, repository, package, arch); });
}

output::Escaped sourcePackageTarget(LinkStyle style, const char* repository, const char* package) {
    return target(style,
                  [&](LinkPlace place) { return sourcePackageLink(place, repository, package); });
}

output::Escaped browseTarget(LinkStyle style, const char* repository, const char* arch,
                             std::string_view path) {
    return target(style,
                  [&](LinkPlace place) { return browseLink(place, repository, arch, path); });
}

output::Escaped searchTarget(LinkStyle style, std::string_view query) {
    return target(style, [&](LinkPlace place) { return searchLink(place, query); });
}

output::Escaped maintainerSearchTarget(LinkStyle style, const char* maintainer) {
    return target(style, [&](LinkPlace place) { return maintainerSearchLink(place, maintainer); });
}

output::Escaped searchFormTarget(LinkStyle style) {
    // The empty text leaves just what target() adds around it, such as the "searchbox=true" of the
    // Window style.
    return target(style, [](LinkPlace) { return output::Escaped{}; });
}

output::Escaped searchPageTarget(LinkStyle style, std::string_view queryNext, int limit,
                                 long long offset) {
    // The pass-through text is escaped alike for both places: only '&' needs an entity.
    return target(style, [&](LinkPlace) {
        output::Escaped link;
        escape::appendLinkText(link.text, queryNext);
        // A limit of 50 and an offset of 100 add "&limit=50&offset=100" after the text passed
        // through.
        link.text += "&limit=" + std::to_string(limit) + "&offset=" + std::to_string(offset);
        return link;
    });
}

DocumentLinks::DocumentLinks(const Request& request) {
    // The keys are copied into file-wide state, so `request` is not needed after the constructor.
    // Links built earlier keep the form they had.
    documentLinkKeys = documentKeys(request).text;
}

DocumentLinks::~DocumentLinks() {
    // Clears the keys rather than restoring earlier ones, so a nested instance would end the
    // document mode of the outer one too.
    documentLinkKeys.reset();
}

output::Escaped documentKeys(const Request& request) {
    // The leading "&" lets the keys follow a request directly; target() relies on it. With the
    // language "de" the result is "&format=html&lang=de", and a null or empty language adds
    // nothing.
    output::Escaped keys{"&format=html"};
    if (request.lang && *request.lang)
        escape::appendAttribute(keys.text.append("&lang="), request.lang);
    return keys;
}

output::Escaped searchLink(LinkPlace place, std::string_view query) {
    output::Escaped link;
    appendPair(link.text, place, "query", linkValue(query));
    return link;
}
