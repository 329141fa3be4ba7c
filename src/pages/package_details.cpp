// Pieces the binary and source package pages write alike.
#include "package_details.h"

#include "display.h"
#include "output.h"
#include "tarnwick.h"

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

void printBinaryDownload(const configTag* ct, const char* arch, const char* file, const char* name,
                         const char* version, const char* release) {
    if (file)
        emit("<div style='display:inline;background-color:green'>&nbsp;<a "
             "href=\"%s%s/RPMS.%s/%s\" style=\"color:white\">%s</a>&nbsp;</div>",
             attr(ct->download_prefix), attr(ct->download_dir), attr(arch), attr(file),
             tr("Download"));
    else
        emit("<div style='display:inline;background-color:green'>&nbsp;<a "
             "href=\"%s%s/RPMS.%s/%s-%s-%s.%s.rpm\" style=\"color:white\">%s</a>&nbsp;</div>",
             attr(ct->download_prefix), attr(ct->download_dir), attr(arch), attr(name),
             attr(version), attr(release), attr(arch), tr("Download"));
}

void printSourceDownload(const configTag* ct, const char* file, const char* name,
                         const char* version, const char* release) {
    if (file)
        emit("<div style='display:inline;background-color:red'>&nbsp;<a "
             "href=\"%s%s/SRPMS.base/%s\" style=\"color:white\">%s</a>&nbsp;</div>",
             attr(ct->download_prefix), attr(ct->download_dir), attr(file), tr("Download"));
    else
        emit("<div style='display:inline;background-color:red'>&nbsp;<a "
             "href=\"%s%s/SRPMS.base/%s-%s-%s.src.rpm\" style=\"color:white\">%s</a>&nbsp;</div>",
             attr(ct->download_prefix), attr(ct->download_dir), attr(name), attr(version),
             attr(release), tr("Download"));
}
