// Pieces the binary and source package pages write alike.
#include "package_details.h"

#include "functions.h"
#include "output.h"

std::string_view shownValue(const char* value) {
    return value ? value : tr("(unknown)").text;
}

namespace {

bool hasLinkableScheme(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        if (url.size() < scheme.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            const char c = url[i];
            same = (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == scheme[i];
        }
        if (same) return true;
    }
    return false;
}

} // namespace

void printHomepage(const char* url) {
    if (url && hasLinkableScheme(url))
        emit("<a href=\"%s\" target=_new>%s</a>", attr(url), html(url));
    else
        emit("%s", html(shownValue(url)));
}

void printDependency(std::string_view name, int flags, const char* version) {
    if (!version || !*version) {
        emit("%s", html(name));
        return;
    }
    emit("%s", html(name));
    printRPMFlags(flags);
    emit("%s", html(version));
}
