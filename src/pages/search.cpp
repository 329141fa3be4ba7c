// The package search page: for every repository and architecture chosen for searching, the
// ranked binary packages, capabilities and files whose text contains the query (files whose path
// begins with it, for a query that begins with "/": path_search.h); then the
// matching source packages; the status line with the page links, and the title.
// This file gathers the lists (search_records.h); search_html.cpp prints them as the page,
// search_json.cpp as JSON ("format=json", docs/api.md).
//
// Request keys read: query, limit, offset, query_compact,
// search_sources, search_files, search_devel, search_orvale3, search_orvale2, search_orvale1,
// search_i586, search_x86_64, search_arm, replyplain, replytag, format, and every pass-through
// pair of query_next, which the page links repeat.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "links.h"
#include "pages.h"
#include "path_search.h"
#include "read_failures.h"
#include "request.h"
#include "request_databases.h"
#include "search_budget.h"
#include "search_index_terms.h"
#include "search_records.h"
#include "search_rows.h"
#include "search_statements.h"
#include "tarnwick.h"

namespace {

// The database work one search may cost, in steps of the library's virtual machine. A
// one-letter query over every list of a repository of 20,000 source packages, 50,000 binary
// packages and 2,000,000 file nodes per architecture, for two architectures, takes 65 million
// (about 2 s); a search for a word, 7 to 25 million. That is on databases without the search
// index, which are scanned; the indexed plan reads a small part of that, so the budget only
// stops searches whose scans run far beyond it (it counts the steps of whichever plan runs).
constexpr long long SEARCH_BUDGET_STEPS = 200000000;

SearchText makeSearchText(const Request& request) {
    return {search_sql::patternsOf(request.query), request.query_limit, request.query_offset};
}

// The connection of `file` among the search's databases, opened at its first use and kept for
// the rest of the page; null when the file does not open, which the first use reports (with
// `failureNote`, as RequestDatabases::open does).
sqlite3* connection(RequestDatabases& databases, const std::string& file,
                    const char* failureNote = "; ignoring.") {
    OpenDatabase* db = databases.open(file, failureNote);
    return db ? db->get() : nullptr;
}

// The facts a package row takes from its source package: its license and home page. The
// lookup is prepared once per list on the source package database; without that database the
// rows have no heads.
class SourceFacts {
  public:
    explicit SourceFacts(sqlite3* sources) : lookup_(sources, search_sql::SOURCE_OF_PACKAGE) {
        url_ = lookup_.column("url");
        license_ = lookup_.column("license");
    }

    bool prepared() const { return static_cast<bool>(lookup_); }

    // Fills the license and the home page of source package `idSource` into `row`; both stay
    // absent when it is not found.
    void find(sqlite3_int64 idSource, PackageRow& row) {
        if (!lookup_) return;
        lookup_.reset();
        lookup_.bindNamedInteger(":id", idSource);
        if (!lookup_.step()) return;
        row.url = optionalText(lookup_.text(url_));
        row.license = optionalText(lookup_.text(license_));
    }

  private:
    Statement lookup_;
    int url_ = -1;
    int license_ = -1;
};

// The pages the links may lead to beyond the one shown: nine while the page is before the
// seventh, else four (see PageRange).
long long pagesLinkedAhead(long long page) {
    return page >= 7 ? 4 : 10 - page;
}

// The rows after the page shown that the page links reach: none when the offset of the last
// page linked would pass any page's offset.
long long rowsLinkedAhead(const SearchText& text) {
    if (text.limit <= 0) return 0;
    const long long page = static_cast<long long>(text.offset) / text.limit + 1;
    const long long from = static_cast<long long>(text.offset) + text.limit;
    const long long wanted = pagesLinkedAhead(page) * text.limit;
    return from + wanted > std::numeric_limits<int>::max() ? 0 : wanted;
}

// The lists that filled the page shown, which may have rows on the pages after it. Once every
// list is read, those rows are counted as far as the page links reach, so that no link leads to
// a page where every list is empty; the largest count decides, and the count stops at the first
// list that reaches the last page linked. The count comes after the lists so that it never takes
// from their budget; where the budget runs out during the count, the rows counted so far decide.
// A searched list is counted by reading on past its page with the statements that read the page
// (rows()). Where the text has no run of three characters, the file lists are counted after
// every other list: they are then read by a scan of their names, which hold forty times the rows
// of a package list, and where their matches are sparse (a two-letter word), reading on to the
// last page linked costs more than all the rest of the page. Where the text has such a run, the
// file lists are read from their full-text table and counted in turn.
class RowsAhead {
  public:
    // What reads the rows of a list from `offset` on, at most `limit` of them, and counts them.
    using Counter = std::function<long long(int limit, int offset)>;

    explicit RowsAhead(const SearchText& text)
        : text_(text), wanted_(rowsLinkedAhead(text)),
          filesLast_(trigramQuery(text.patterns.exact.c_str()).empty()) {}

    // The rows of the searched list `list` of `db` for the page, which read on for the count.
    std::shared_ptr<SearchRows> rows(sqlite3* db, const search_sql::SearchList& list) const {
        return std::make_shared<SearchRows>(db, list, text_, wanted_);
    }

    // Notes a list when its `rowsShown` fill the page; `counter` counts its rows of a range.
    void note(std::size_t rowsShown, Counter counter) {
        if (filled(rowsShown)) filled_.push_back(std::move(counter));
    }

    // Notes a searched list read by rows() when its `rowsShown` fill the page; its rows, which
    // stand after the page, read on (the range the count asks for is theirs).
    void note(std::shared_ptr<SearchRows> rows, std::size_t rowsShown) {
        note(rowsShown, readOn(std::move(rows)));
    }

    // Notes the file list of a word search, read by rows(), as note() does; counted last where
    // the text has no run of three characters (see above).
    void noteFiles(std::shared_ptr<SearchRows> rows, std::size_t rowsShown) {
        if (!filesLast_) return note(std::move(rows), rowsShown);
        if (filled(rowsShown)) last_.push_back(readOn(std::move(rows)));
    }

    // The rows of the largest list after the page shown, up to the last page linked.
    long long count(const SearchBudget& budget) const {
        if (wanted_ == 0) return 0;
        const long long from = static_cast<long long>(text_.offset) + text_.limit;
        long long most = 0;
        for (const std::vector<Counter>* counters : {&filled_, &last_})
            for (const Counter& counter : *counters) {
                if (most >= wanted_ || budget.spent()) return most;
                most = std::max(most, counter(static_cast<int>(wanted_), static_cast<int>(from)));
            }
        return most;
    }

  private:
    bool filled(std::size_t rowsShown) const {
        return text_.limit > 0 && rowsShown >= static_cast<std::size_t>(text_.limit);
    }

    // Counts the rows of `rows` after its page.
    static Counter readOn(std::shared_ptr<SearchRows> rows) {
        return [rows](int, int) {
            long long counted = 0;
            while (rows->stepAhead())
                ++counted;
            return counted;
        };
    }

    const SearchText& text_;
    const long long wanted_; // the rows after the page that the links reach
    const bool filesLast_;
    std::vector<Counter> filled_;
    std::vector<Counter> last_; // the file lists counted after filled_
};

// The ranked binary packages of one architecture, read from `rows`.
void gatherBinaryPackages(SearchRows& rows, sqlite3* sources, ArchResults& list) {
    const int name = rows.column("name"), version = rows.column("version"),
              release = rows.column("release"), summary = rows.column("summary"),
              description = rows.column("description"), group = rows.column("groupdescr"),
              idSource = rows.column("id_source"), fileName = rows.column("filename");
    SourceFacts facts(sources);
    list.sourceHeads = facts.prepared();
    while (rows.step()) {
        PackageRow& row = list.packages.emplace_back();
        row.name = optionalText(rows.text(name));
        row.version = optionalText(rows.text(version));
        row.release = optionalText(rows.text(release));
        row.summary = optionalText(rows.text(summary));
        row.description = optionalText(rows.text(description));
        row.group = optionalText(rows.text(group));
        row.fileName = optionalText(rows.text(fileName));
        facts.find(rows.integer(idSource), row);
    }
}

// Packages providing a capability whose name contains the text, read from `rows`.
void gatherProvides(SearchRows& rows, ArchResults& list) {
    const int name = rows.column("name", "packages"), version = rows.column("version", "packages"),
              release = rows.column("release", "packages"),
              capability = rows.column("name", "provided");
    while (rows.step())
        list.provides.push_back({optionalText(rows.text(name)), optionalText(rows.text(version)),
                                 optionalText(rows.text(release)),
                                 optionalText(rows.text(capability))});
}

FileKind fileKind(sqlite3_int64 flags) {
    return flags & 0x4000   ? FileKind::Directory
           : flags & 0x2000 ? FileKind::Symlink
                            : FileKind::File;
}

// Packaged files whose base name contains the text, read from `rows` of the architecture's
// file-list database `files` (no rows when there is none).
std::vector<FileRow> gatherFiles(SearchRows& rows, sqlite3* files) {
    const char* rel = "packages_files_rel";
    const int name = rows.column("name", rel), version = rows.column("version", rel),
              release = rows.column("release", rel), flags = rows.column("flags", rel),
              idFile = rows.column("id_file", rel);
    FilePathResolver paths(files);
    std::vector<FileRow> found;
    while (rows.step()) {
        char path[DB_BUFFER_SIZE];
        const bool resolved = paths.resolve(rows.integer(idFile), path);
        found.push_back({optionalText(rows.text(name)), optionalText(rows.text(version)),
                         optionalText(rows.text(release)), fileKind(rows.integer(flags)),
                         resolved ? OptionalText(path) : std::nullopt});
    }
    return found;
}

// The path search's lists of one architecture: the files whose path begins with the text and,
// where it names a directory, that directory's entries (both paged like every list).
void gatherPath(sqlite3* files, const Request& request, ArchResults& list, RowsAhead& ahead) {
    const std::string_view path = request.query;
    list.files = gatherPathFiles(files, path, request.query_limit, request.query_offset);
    ahead.note(list.files->size(), [files, path](int limit, int offset) {
        return static_cast<long long>(gatherPathFiles(files, path, limit, offset).size());
    });
    const char* repository = list.ct->tag;
    const char* arch = list.arch;
    list.directory = gatherPathDirectory(files, path, repository, arch, request.query_limit,
                                         request.query_offset);
    if (!list.directory) return;
    ahead.note(list.directory->entries.size(), [=](int limit, int offset) {
        return static_cast<long long>(
            gatherPathDirectory(files, path, repository, arch, limit, offset)->entries.size());
    });
}

// The lists of one repository and architecture: the package list, the capability list and,
// when asked for, the file list; or the lists missing when its databases cannot be read.
void gatherArchitecture(const Request& request, const configTag* ct, const char* arch,
                        const SearchText& text, RequestDatabases& databases, SearchResults& results,
                        RowsAhead& ahead) {
    sqlite3* packages = connection(databases, binaryDatabaseName(ct, arch));
    sqlite3* sources = connection(databases, sourceDatabaseName(ct));
    if (!packages) {
        if (isUnreadableFile(binaryDatabaseName(ct, arch))) {
            if (!results.pathSearch) {
                results.missing.push_back({"packages", ct, arch});
                results.missing.push_back({"provides", ct, arch});
            }
            if (request.search_files) results.missing.push_back({"files", ct, arch});
        }
        return;
    }
    ArchResults& list = results.archs.emplace_back();
    list.ct = ct;
    list.arch = arch;
    std::shared_ptr<SearchRows> packageRows, provideRows;
    if (!results.pathSearch) {
        packageRows = ahead.rows(packages, search_sql::PACKAGES);
        gatherBinaryPackages(*packageRows, sources, list);
        provideRows = ahead.rows(packages, search_sql::PROVIDES);
        gatherProvides(*provideRows, list);
    }
    std::size_t otherRows = list.provides.size();
    if (request.search_files) {
        const std::string fileList = fileListDatabaseName(ct, arch);
        sqlite3* files = connection(databases, fileList, nullptr);
        if (!files && isUnreadableFile(fileList))
            results.missing.push_back({"files", ct, arch});
        else if (results.pathSearch)
            gatherPath(files, request, list, ahead);
        else if (auto fileRows = ahead.rows(files, search_sql::FILES);
                 (list.files = gatherFiles(*fileRows, files)))
            ahead.noteFiles(std::move(fileRows), list.files->size());
        if (list.files) otherRows += list.files->size();
    }
    const std::size_t limit = static_cast<std::size_t>(text.limit);
    const std::size_t entries = list.directory ? list.directory->entries.size() : 0;
    results.shown += static_cast<int>(list.packages.size() + otherRows + entries);
    if (list.packages.size() >= limit || otherRows >= limit || entries >= limit)
        results.more = true;
    if (results.pathSearch) return;
    ahead.note(std::move(packageRows), list.packages.size());
    ahead.note(std::move(provideRows), list.provides.size());
}

// The source package rows of `rows` (the columns of sources.*), to their end.
template <class Rows> std::vector<SourcePackageRow> readSourceRows(Rows& rows) {
    const int name = rows.column("name"), version = rows.column("version"),
              release = rows.column("release"), summary = rows.column("summary"),
              description = rows.column("description"), group = rows.column("groupdescr"),
              license = rows.column("license"), url = rows.column("url");
    std::vector<SourcePackageRow> read;
    while (rows.step())
        read.push_back({optionalText(rows.text(name)), optionalText(rows.text(version)),
                        optionalText(rows.text(release)), optionalText(rows.text(summary)),
                        optionalText(rows.text(description)), optionalText(rows.text(group)),
                        optionalText(rows.text(license)), optionalText(rows.text(url))});
    return read;
}

// The matching source packages of one repository, read from `rows` of its source package
// database `sources`.
SourceResults gatherSourcePackages(const configTag* ct, sqlite3* sources, SearchRows& rows) {
    SourceResults list{ct, {}};
    if (!rows) {
        std::fprintf(stderr, "ERROR: SQLite: %s (%s)\n",
                     sources ? sqlite3_errmsg(sources) : sqlite3_errstr(SQLITE_CANTOPEN),
                     search_sql::plainStatement(search_sql::SOURCES).c_str());
        return list;
    }
    list.rows = readSourceRows(rows);
    return list;
}

// The source packages of one repository whose maintainer is named `maintainer` exactly, in
// byte order of their names.
SourceResults gatherMaintainerSources(const configTag* ct, sqlite3* sources,
                                      std::string_view maintainer, const SearchText& text) {
    Statement rows(sources, "SELECT sources.* FROM packagers CROSS JOIN sources"
                            " WHERE packagers.name = ?1 AND sources.id_packager = packagers.id"
                            " ORDER BY sources.name, sources.id LIMIT ?2 OFFSET ?3");
    rows.bind(1, std::string(maintainer));
    rows.bindInteger(2, text.limit);
    rows.bindInteger(3, text.offset);
    return {ct, readSourceRows(rows)};
}

// The source package list of each repository searched, as `gather` (configTag*, sqlite3*)
// gives it.
template <class Gather>
void gatherSourceLists(const Request& request, const SearchText& text, RequestDatabases& databases,
                       SearchResults& results, Gather gather) {
    const SearchBudget& budget = *databases.budget();
    for (configTag* ct : request.query_repositories) {
        if (budget.spent()) break;
        sqlite3* sources = connection(databases, sourceDatabaseName(ct));
        if (!sources && isUnreadableFile(sourceDatabaseName(ct))) {
            results.missing.push_back({"sources", ct, nullptr});
            continue;
        }
        SourceResults& list = results.sources.emplace_back(gather(ct, sources));
        results.shown += static_cast<int>(list.rows.size());
        if (list.rows.size() >= static_cast<std::size_t>(text.limit)) results.more = true;
    }
}

// Every list: per repository and architecture searched, then the source packages; a path search
// has the file lists alone (their rows, and the directory the path names). A maintainer
// search ("$maintainer$NAME", the link of a package page's maintainer) has the source package
// lists alone, of that maintainer's packages.
void gatherLists(const Request& request, const SearchText& text, RequestDatabases& databases,
                 SearchResults& results, RowsAhead& ahead) {
    const std::string_view query = request.query;
    if (query.starts_with(MAINTAINER_QUERY)) {
        const std::string_view maintainer = query.substr(MAINTAINER_QUERY.size());
        gatherSourceLists(
            request, text, databases, results, [&](const configTag* ct, sqlite3* sources) {
                SourceResults list = gatherMaintainerSources(ct, sources, maintainer, text);
                ahead.note(list.rows.size(), [=, &text](int limit, int offset) {
                    const SearchText range{text.patterns, limit, offset};
                    return static_cast<long long>(
                        gatherMaintainerSources(ct, sources, maintainer, range).rows.size());
                });
                return list;
            });
        return;
    }
    const SearchBudget& budget = *databases.budget();
    for (configTag* ct : request.query_repositories) {
        if (budget.spent()) break;
        for (int slot = 0; slot < ARCHS_PER_REPOSITORY && ct->arch[slot] && !budget.spent();
             ++slot) {
            if (find_query_arch(request, ct->arch[slot]) < 0) continue;
            gatherArchitecture(request, ct, ct->arch[slot], text, databases, results, ahead);
        }
    }
    if (!request.search_sources || results.pathSearch) return;
    gatherSourceLists(request, text, databases, results,
                      [&](const configTag* ct, sqlite3* sources) {
                          auto rows = ahead.rows(sources, search_sql::SOURCES);
                          SourceResults list = gatherSourcePackages(ct, sources, *rows);
                          ahead.note(std::move(rows), list.rows.size());
                          return list;
                      });
}

// The page links: while more rows may follow, up to the last page that holds rows of the largest
// list (`rowsAhead` of them after the page shown).
PageRange pageRange(const Request& request, bool more, long long rowsAhead) {
    if (request.query_limit <= 0) return {};
    const long long page = static_cast<long long>(request.query_offset) / request.query_limit + 1;
    long long first, last;
    if (more) {
        first = page >= 7 ? page - 5 : 1;
        last = page + (rowsAhead + request.query_limit - 1) / request.query_limit;
    } else {
        first = page - 10 < 1 ? 1 : page - 10;
        last = page;
    }
    if (last <= 1) return {page, 1, 0};
    return {page, first, last};
}

} // namespace

SearchResults gatherSearch(const Request& request) {
    const SearchText text = makeSearchText(request);
    RequestDatabases databases(RequestDatabases::SearchWork{SEARCH_BUDGET_STEPS});
    SearchBudget& budget = *databases.budget();
    listUnreadableFilesInReply();
    if (!isSearchWithinBounds(request.query)) budget.spendAll();
    SearchResults results;
    results.pathSearch = isPathSearch(request);
    RowsAhead ahead(text);
    gatherLists(request, text, databases, results, ahead);
    results.cutShort = budget.spent();
    results.pages = pageRange(request, results.more, ahead.count(budget));
    return results;
}
