// The request texts of the links between pages.
#include "links.h"

#include <string>

#include "escape.h"

namespace {

std::string_view textOf(const char* value) {
    return value ? std::string_view(value) : std::string_view();
}

// Appends "key=" and `value` escaped for `place`.
void appendPair(std::string& out, LinkPlace place, const char* key, std::string_view value) {
    out.append(key).append("=");
    if (place == LinkPlace::Script)
        escape::appendJsInAttribute(out, value);
    else
        escape::appendAttribute(out, value);
}

} // namespace

output::Escaped packageLink(LinkPlace place, const char* repository, const char* package,
                            const char* arch) {
    output::Escaped link = sourcePackageLink(place, repository, package);
    appendPair(link.text.append("&"), place, "arch", textOf(arch));
    return link;
}

output::Escaped sourcePackageLink(LinkPlace place, const char* repository, const char* package) {
    output::Escaped link;
    appendPair(link.text, place, "repository", textOf(repository));
    appendPair(link.text.append("&"), place, "package", linkValue(package));
    return link;
}

std::string sourcePackageRequest(const char* repository, const char* package) {
    return "repository=" + std::string(textOf(repository)) + "&package=" + linkValue(package);
}

output::Escaped browseLink(LinkPlace place, const char* repository, const char* arch,
                           std::string_view path) {
    output::Escaped link;
    appendPair(link.text, place, "repository", textOf(repository));
    appendPair(link.text.append("&"), place, "arch", textOf(arch));
    appendPair(link.text.append("&"), place, "path", linkValue(path));
    return link;
}

output::Escaped searchLink(LinkPlace place, std::string_view query) {
    output::Escaped link;
    appendPair(link.text, place, "query", linkValue(query));
    return link;
}
