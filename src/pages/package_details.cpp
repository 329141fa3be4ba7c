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

namespace {
std::string textOf(const char* text) {
    return text ? text : "";
}
} // namespace

std::string binaryDownloadAddress(const configTag* ct, const char* arch, const char* file,
                                  const char* name, const char* version, const char* release) {
    const std::string folder =
        textOf(ct->download_prefix) + textOf(ct->download_dir) + "/RPMS." + textOf(arch) + "/";
    if (file) return folder + file;
    return folder + textOf(name) + "-" + textOf(version) + "-" + textOf(release) + "." +
           textOf(arch) + ".rpm";
}

std::string sourceDownloadAddress(const configTag* ct, const char* file, const char* name,
                                  const char* version, const char* release) {
    const std::string folder =
        textOf(ct->download_prefix) + textOf(ct->download_dir) + "/SRPMS.base/";
    if (file) return folder + file;
    return folder + textOf(name) + "-" + textOf(version) + "-" + textOf(release) + ".src.rpm";
}

void printBinaryDownload(const configTag* ct, const char* arch, const char* file, const char* name,
                         const char* version, const char* release) {
    emit("<div style='display:inline;background-color:green'>&nbsp;<a href=\"%s\" "
         "style=\"color:white\">%s</a>&nbsp;</div>",
         attr(binaryDownloadAddress(ct, arch, file, name, version, release)), tr("Download"));
}

void printSourceDownload(const configTag* ct, const char* file, const char* name,
                         const char* version, const char* release) {
    emit("<div style='display:inline;background-color:red'>&nbsp;<a href=\"%s\" "
         "style=\"color:white\">%s</a>&nbsp;</div>",
         attr(sourceDownloadAddress(ct, file, name, version, release)), tr("Download"));
}
