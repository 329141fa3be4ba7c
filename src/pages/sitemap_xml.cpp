// The sitemap of a repository in the sitemaps protocol (https://www.sitemaps.org/protocol.html).
#include <algorithm>
#include <string>

#include "links.h"
#include "output.h"
#include "reply.h"
#include "request.h"
#include "sitemap.h"
#include "tarnwick.h"

namespace {

// The address of a package page's document.
std::string pageAddress(const Request& request, const configTag* ct, const PackagePageName& page) {
    std::string address =
        request.program_address + "?" + sourcePackageRequest(ct->tag, page.name.c_str());
    // An empty arch marks a source package page, whose address carries no arch key.
    if (!page.arch.empty()) address += "&arch=" + page.arch;
    return address + "&format=html";
}

// Prints the pages from index first up to, but not including, end. The indexes are not checked
// here, so the caller keeps end within repository.pages; first equal to end gives a urlset without
// entries.
void printAddresses(const Request& request, const RepositoryPages& repository, std::size_t first,
                    std::size_t end) {
    emitXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n");
    for (std::size_t i = first; i < end; ++i)
        emitXml("<url><loc>%s</loc></url>\n",
                xml(pageAddress(request, repository.ct, repository.pages[i])));
    emitXml("</urlset>\n");
}

void printIndex(const Request& request, const RepositoryPages& repository, std::size_t parts) {
    emitXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n");
    // Parts count from 1, because printSitemap subtracts 1 from the requested part and takes 0 as
    // no part asked for.
    for (std::size_t part = 1; part <= parts; ++part)
        emitXml("<sitemap><loc>%s</loc></sitemap>\n",
                xml(request.program_address + "?format=sitemap&repository=" + repository.ct->tag +
                    "&part=" + std::to_string(part)));
    emitXml("</sitemapindex>\n");
}

} // namespace

void printSitemap(const Request& request, const RepositoryPages& repository) {
    // Checked before anything is printed, since every address in both kinds of document starts
    // with program_address.
    if (request.program_address.empty()) {
        reply::fail(reply::Failure::BadRequest,
                    "A sitemap needs the program's address: the server gives no valid SERVER_NAME "
                    "and SCRIPT_NAME.");
        return;
    }
    const std::size_t count = repository.pages.size();
    // Rounds up: 50000 pages make 1 part, 50001 make 2. The minimum of 1 lets a repository without
    // pages still answer with an empty urlset, also for part 1.
    const std::size_t parts =
        std::max<std::size_t>(1, (count + SITEMAP_ADDRESSES - 1) / SITEMAP_ADDRESSES);
    const auto part = static_cast<std::size_t>(request.sitemap_part);
    // With a single part, a request without a part skips the index and gets the pages themselves
    // below.
    if (part == 0 && parts > 1) {
        printIndex(request, repository, parts);
        return;
    }
    if (part > parts) {
        reply::fail(reply::Failure::NotFound, "The sitemap has no such part.");
        return;
    }
    // With 120000 pages, part 3 starts at 100000 and ends at 120000, not 150000. The check above
    // keeps first from passing count.
    const std::size_t first = part == 0 ? 0 : (part - 1) * SITEMAP_ADDRESSES;
    printAddresses(request, repository, first, std::min(count, first + SITEMAP_ADDRESSES));
}
