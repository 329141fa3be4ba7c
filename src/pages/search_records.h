// The package search as records: every list of the page gathered once from the databases, at
// most `limit` rows each, then printed by each of its replies (HTML in the page frame, JSON).
#pragma once

#include <optional>
#include <vector>

#include "filebrowser_records.h"
#include "record_text.h"

struct configTag;
struct Request;

// A row of a binary package list; license and home page are its source package's, absent when
// that is not found.
struct PackageRow {
    OptionalText name;
    OptionalText version;
    OptionalText release;
    OptionalText summary;
    OptionalText description;
    OptionalText group;
    OptionalText fileName;
    OptionalText license;
    OptionalText url;
};

// A package providing a capability whose name contains the text.
struct CapabilityRow {
    OptionalText name;
    OptionalText version;
    OptionalText release;
    OptionalText capability;
};

enum class FileKind { Directory, Symlink, File };

// A packaged file whose base name contains the text; for a path search, whose path begins with it.
struct FileRow {
    OptionalText name;
    OptionalText version;
    OptionalText release;
    FileKind kind = FileKind::File;
    OptionalText path; // absent when the path does not resolve
};

// A row of a source package list.
struct SourcePackageRow {
    OptionalText name;
    OptionalText version;
    OptionalText release;
    OptionalText summary;
    OptionalText description;
    OptionalText group;
    OptionalText license;
    OptionalText url;
};

// For a path search whose text names a directory: one page of the directory's entries, in byte
// order of their names, as the file browser shows them.
struct PathDirectory {
    BrowsePlace place; // the directory, for the entries' links and the link to the browser
    std::vector<DirectoryEntry> entries;
};

// The lists of one repository and one of its architectures whose binary package database opened.
struct ArchResults {
    const configTag* ct = nullptr;
    const char* arch = nullptr;
    bool sourceHeads = false; // the package rows have the heads of their source packages
    std::vector<PackageRow> packages;
    std::vector<CapabilityRow> provides;
    std::optional<std::vector<FileRow>> files; // absent when files are not searched or missing
    std::optional<PathDirectory> directory;    // present when a path search names a directory
};

// The source package list of one repository.
struct SourceResults {
    const configTag* ct = nullptr;
    std::vector<SourcePackageRow> rows;
};

// A list left out because its database is there but cannot be read: its kind as the JSON reply
// names it, its repository and its architecture (none for source packages).
struct MissingList {
    const char* kind;
    const configTag* ct;
    const char* arch;
};

// The pages around the one shown that the page links lead to: while more rows may follow, from
// the first (or from five before the current one once it reaches 7) to the last page holding
// rows of some list, at most ten pages in all; else up to ten pages before the current one. Empty
// (first > last) for a limit of 0, which has no pages to link to, and when the one page shown is
// all there is.
struct PageRange {
    long long page = 1;  // the page shown, from 1 (a limit of 0 shows no rows and counts as 1)
    long long first = 1; // the first page linked
    long long last = 0;  // the last page linked
};

// The whole search, in the order the page shows it: per repository and architecture searched,
// then the source packages of each repository.
struct SearchResults {
    std::vector<ArchResults> archs;
    std::vector<SourceResults> sources;
    std::vector<MissingList> missing;
    bool pathSearch = false; // a path search (path_search.h): only the file lists are searched
    int shown = 0;           // rows of all lists together
    bool more = false;       // some list filled a whole page
    bool cutShort = false;   // the budget ran out (or the text is beyond the limits)
    PageRange pages;
};

// The replies of the search: HTML in the page frame with the status line after it, or JSON.
void printSearchHtml(const Request& request, const SearchResults& results);
void printSearchJson(const Request& request, const SearchResults& results);
