// The sitemap of a repository ("format=sitemap&repository=TAG"): the address of every package
// page of the repository, as documents of format=html (their canonical addresses), in the
// sitemaps protocol. A repository of more pages than one sitemap may list is split into parts
// ("part=N", from 1), which the sitemap without "part" lists as a sitemap index.
// sitemap.cpp gathers the pages, sitemap_xml.cpp prints them.
// Request keys read: "repository" (resolved by the entry), "part" and "format"; the CGI variables
// of the program's address (Request::program_address).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Request;
struct configTag;

// The most addresses one sitemap may list (the protocol's limit).
inline constexpr std::size_t SITEMAP_ADDRESSES = 50000;

// One package page: a source package, or a binary package of `arch`.
struct PackagePageName {
    std::string name;
    std::string arch; // empty: the source package page
};

// The package pages of one repository: the source packages by name, then the binary packages of
// each configured architecture, in configuration order, by name. A database that is missing
// adds none; one that is there and cannot be read fails the reply.
struct RepositoryPages {
    const configTag* ct = nullptr;
    std::vector<PackagePageName> pages;
};

RepositoryPages gatherRepositoryPages(const Request& request, configTag& repository);

// The sitemap, the sitemap index of its parts, or the part "part" asks for; 404 for a part
// beyond the last, 400 when the CGI variables give no address of the program.
void printSitemap(const Request& request, const RepositoryPages& repository);
