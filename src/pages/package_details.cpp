// Pieces the binary and source package pages write alike.
#include "package_details.h"

#include <cctype>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_records.h"
#include "tarnwick.h"
#include "url_codec.h"

// Turns the fields of a package record into HTML written through emit, and builds the download,
// spec file and bug tracker addresses as plain strings. A null value becomes the translated
// placeholder where it is displayed, by way of shownValue, but an empty string where an address is
// put together, by way of textOf. The address builders return unescaped text, and the print
// functions here that use them apply attr as they write the link. Nothing is remembered between
// calls, so the caller's order of calls is the order on the page.
std::string_view shownValue(const char* value) {
    return value ? value : tr("(unknown)").text;
}

std::string_view shownValue(const OptionalText& value) {
    return shownValue(orNull(value));
}

namespace {

// Needed because a std::string must not be constructed from a null pointer; an absent part simply
// drops out of the address.
std::string textOf(const char* text) {
    return text ? text : "";
}

bool hasLinkableScheme(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
        // Keeps url[i] below within the view when the address is shorter than the scheme.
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
    // The null test must come first, since the conversion of `url` to a string_view reads through
    // the pointer. A null address goes to the else branch, where shownValue replaces it.
    if (url && hasLinkableScheme(url))
        emit("<a href=\"%s\" target=_new>%s</a>", attr(url), html(url));
    else
        emit("%s", html(shownValue(url)));
}

void printPackageHead(const char* arch, const char* tag, const PackageHead& head) {
    emit("<hr><br>");
    printTagsLine(arch, tag, orNull(head.group), orNull(head.license));
    char icon[DB_BUFFER_SIZE];
    // `sizeof icon` is the size of the whole buffer only while `icon` is an array; for a pointer
    // it would be the size of the pointer.
    get_favicon_from_url(orNull(head.url), icon, sizeof icon);
    sizeString strsize;
    humanSize(head.size, &strsize);
    emit("<br><br><h1><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;%s - "
         "%s</h1>%s: %s-%s<br>URL: ",
         attr(icon), html(shownValue(head.name)), html(shownValue(head.summary)), tr("Version"),
         html(shownValue(head.version)), html(shownValue(head.release)));
    // Continues the line that the emit above leaves open after "URL: ", so nothing may be written
    // in between.
    printHomepage(orNull(head.url));
    emit("<br>%s: %s", tr("Size"), html(strsize));
}

void printBuiltPackages(output::Text<output::Context::Trusted> label, const char* tag,
                        const std::vector<BuiltPackage>& packages) {
    // Written before the loop, so the label appears even when `packages` is empty.
    emit("<br>%s:", label);
    for (const BuiltPackage& package : packages)
        emit(" <a %s>%s(%s)</a>",
             packageTarget(LinkStyle::OnClick, tag, orNull(package.name), package.arch.c_str()),
             html(shownValue(package.name)), html(package.arch));
}

void printDescription(const OptionalText& description) {
    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s"
         "</div><br>",
         htmlBreaks(shownValue(description)));
}

std::string packageNotFoundTitle() {
    return std::string(tr("Package not found").text);
}

std::string packageTitle(const PackageHead& head) {
    // Left unescaped because PageFrame passes the title through html when it writes it; escaping
    // here as well would show the entities to the reader. An absent summary gives "foo -
    // (unknown)", with the placeholder translated.
    return std::string(shownValue(head.name)) + " - " + std::string(shownValue(head.summary));
}

void printDependency(std::string_view name, int flags, const char* version) {
    emit("%s", html(name));
    printComparison(flags, version);
}

void printComparison(int flags, const char* version) {
    // Leaves before the flags are looked at, so a dependency without a version shows no dangling
    // comparison sign.
    if (!version || !*version) return;
    printRPMFlags(flags);
    emit("%s", html(version));
}

std::string binaryDownloadAddress(const configTag* ct, const char* arch, const char* file,
                                  const char* name, const char* version, const char* release) {
    // No separator is put between the prefix and the directory, so the configuration has to supply
    // it. With prefix "P/", directory "d", arch "x86_64", no `file`, name "foo", version "1.2" and
    // release "3", the result is "P/d/RPMS.x86_64/foo-1.2-3.x86_64.rpm".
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
    // The ending is fixed, as a source package has no architecture: "foo", "1.2" and "3" give
    // "foo-1.2-3.src.rpm".
    return folder + textOf(name) + "-" + textOf(version) + "-" + textOf(release) + ".src.rpm";
}

std::string specFileAddress(const configTag* ct, std::string_view name) {
    return textOf(ct->showfile_prefix) + textOf(ct->download_dir) + "/specs/" + std::string(name) +
           ".spec";
}

void printBinaryDownload(const configTag* ct, const char* arch, const char* file, const char* name,
                         const char* version, const char* release) {
    emit("<div style='display:inline;background-color:green'>&nbsp;<a href=\"%s\" "
         "style=\"color:white\">%s</a>&nbsp;</div>",
         attr(binaryDownloadAddress(ct, arch, file, name, version, release)), tr("Download"));
}

void printMaintainer(const OptionalText& maintainer) {
    // Past this test `maintainer` holds a value, which the dereferences in the link below rely on.
    if (!maintainer) {
        emit("<br>%s: %s", tr("Maintainer"), html(shownValue(maintainer)));
        return;
    }
    emit("<br>%s: <a %s>%s</a>", tr("Maintainer"),
         maintainerSearchTarget(LinkStyle::OnClick, maintainer->c_str()), html(*maintainer));
}

std::optional<std::string> bugReportAddress(const configTag* ct, const OptionalText& name) {
    const char* address = ct->configdefaults->bug_tracker_url;
    if (!address) return std::nullopt;
    std::string encodedName;
    // The bytes are taken as unsigned because std::isalnum is undefined for negative values and
    // the shift by 4 must give 0 to 15. An absent name encodes to nothing.
    for (const unsigned char c : name.value_or("")) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encodedName += static_cast<char>(c);
        } else {
            // Each other byte becomes "%" and two hexadecimal digits: a space, 0x20, gives "%20".
            // The second to_hex call receives the whole byte, so it relies on to_hex using only
            // the low four bits.
            encodedName += '%';
            encodedName += to_hex(static_cast<char>(c >> 4));
            encodedName += to_hex(static_cast<char>(c));
        }
    }
    std::string filled;
    for (const char* at = address; *at; ++at) {
        // Reading at[1] is within bounds even at the last character, where it is the terminating
        // zero, so a lone "%" at the end is copied as it is. Other sequences such as "%20" in the
        // setting also stay unchanged.
        if (at[0] == '%' && at[1] == 's') {
            filled += encodedName;
            // Steps over the "s"; the loop's own increment then moves past the placeholder.
            ++at;
        } else {
            filled += *at;
        }
    }
    return filled;
}

void printBugReport(const configTag* ct, const OptionalText& name) {
    if (const std::optional<std::string> address = bugReportAddress(ct, name))
        emit("<br><a href=\"%s\" target=_blank>%s</a>", attr(*address), tr("Report a bug"));
}

void printChecksum(const OptionalText& sha256) {
    if (!sha256) return;
    emit("&nbsp;<small>SHA-256: <span style='user-select:all;"
         "font-family:monospace;overflow-wrap:anywhere'>%s</span></small>",
         html(sha256->c_str()));
}

void printSourceDownload(const configTag* ct, const char* file, const char* name,
                         const char* version, const char* release) {
    emit("<div style='display:inline;background-color:red'>&nbsp;<a href=\"%s\" "
         "style=\"color:white\">%s</a>&nbsp;</div>",
         attr(sourceDownloadAddress(ct, file, name, version, release)), tr("Download"));
}
