// The package search page: for every repository and architecture chosen for searching, the
// ranked binary packages, capabilities and files whose text contains the query; then the
// matching source packages; the status line with the page links, and the title. With
// "format=json" the same lists, each with its rows and the number shown, and the paging as a JSON
// document (docs/api.md).
//
// Request keys read: query, limit, offset, query_compact,
// search_sources, search_files, search_devel, search_orvale3, search_orvale2, search_orvale1,
// search_i586, search_x86_64, search_arm, replyplain, replytag, format, and every pass-through
// pair of query_next, which the page links repeat.
#include <cstdio>
#include <string>
#include <vector>

#include "database.h"
#include "display.h"
#include "json_members.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "page_frame.h"
#include "pages.h"
#include "read_failures.h"
#include "reply.h"
#include "request.h"
#include "request_databases.h"
#include "search_budget.h"
#include "search_rows.h"
#include "search_statements.h"
#include "tarnwick.h"

namespace {

constexpr int TEXT_BUFFER_SIZE = 4096; // favicon addresses and resolved file paths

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

// A list left out because its database is there but cannot be read: its kind as the JSON reply
// names it, its repository and its architecture (none for source packages).
struct MissingList {
    const char* kind;
    const configTag* ct;
    const char* arch;
};

// Counters of the whole page.
struct PageCounts {
    int numresults = 0;         // rows printed, all lists together
    int otherresults = 0;       // 1 once some list filled a whole page
    JsonArray* lists = nullptr; // in a JSON reply, the array of the lists while they are printed
    std::vector<MissingList> missing;
};

bool isJson(const Request& request) {
    return request.format == ReplyFormat::Json;
}

// The database connections of the page and the budget they all count against (it outlives
// them). Each repository's binary package database per architecture and its source package
// database are opened at first use and kept for the rest of the page; a file that does not open
// is reported once and gives a null connection.
class PageConnections {
  public:
    PageConnections() : budget_(SEARCH_BUDGET_STEPS) {}

    sqlite3* binary(const configTag* ct, int, const char* arch) {
        return open(binaryDatabaseName(ct, arch));
    }
    sqlite3* sources(const configTag* ct) { return open(sourceDatabaseName(ct)); }
    // Counts a connection against the budget (the caller's own ones as well) and sets it up for
    // the search's statements: they compare names with LIKE against bound patterns, which the
    // library would otherwise compile a second time once the patterns are bound, to weigh them
    // in its plan. The plans do not need that: the name ranges are bound themselves.
    void watch(sqlite3* db) {
        if (!db) return;
        budget_.watch(db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    }
    SearchBudget& budget() { return budget_; }

  private:
    sqlite3* open(const std::string& file) {
        OpenDatabase* db = databases_.open(file, "; ignoring.");
        watch(db ? db->get() : nullptr);
        return db ? db->get() : nullptr;
    }

    SearchBudget budget_;
    RequestDatabases databases_;
};

// One repository and one of its architectures being searched.
struct ArchSearch {
    const Request& request;
    configTag* ct;
    const char* arch;              // the architecture name
    sqlite3* packages = nullptr;   // its binary package database
    sqlite3* sources = nullptr;    // the repository's source package database, or null
    JsonArray* jsonRows = nullptr; // in a JSON reply, the rows of the list being printed
};

const char* searchPrefix(const configTag* ct) {
    return ct->configdefaults->url_search_prefix;
}

// The head of a package row taken from its source package: the tag boxes and the project's
// favicon. The lookup is prepared once per list on the source package database; without that
// database the heads are left out.
class SourceHead {
  public:
    explicit SourceHead(sqlite3* sources) : lookup_(sources, search_sql::SOURCE_OF_PACKAGE) {
        url_ = lookup_.column("url");
        license_ = lookup_.column("license");
    }

    // The home page address and the license of source package `idSource`; both null when it is
    // not found. They live until the next lookup.
    struct Facts {
        const char* url = nullptr;
        const char* license = nullptr;
    };
    Facts find(sqlite3_int64 idSource) {
        if (!lookup_) return {};
        lookup_.reset();
        lookup_.bindNamedInteger(":id", idSource);
        if (!lookup_.step()) return {};
        return {lookup_.text(url_), lookup_.text(license_)};
    }

    void print(const ArchSearch& where, sqlite3_int64 idSource, const char* group) {
        if (!lookup_) return;
        const Facts source = find(idSource);
        char favicon[TEXT_BUFFER_SIZE];
        get_favicon_from_url(source.url, favicon, sizeof favicon);
        if (where.request.query_compact)
            emit("<div class=\"ovelyncompact\" style='position:relative'>");
        else
            emit("<div style='position:relative'><hr><br>");
        printTagsLine(where.arch, where.ct->tag, group, source.license);
        emit("<br><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;",
             attr(favicon));
    }

  private:
    Statement lookup_;
    int url_ = -1;
    int license_ = -1;
};

// The texts that a row of a JSON reply's package list and one of its source package list share,
// as the row holds them (null where the database does not hold them).
struct PackageTexts {
    const char* name;
    const char* version;
    const char* release;
    const char* summary;
    const char* description;
    const char* group;
    const char* license; // a binary package's are its source package's
    const char* url;
};

void printPackageTextsJson(JsonObject& row, const PackageTexts& texts) {
    row.text("name", texts.name)
        .text("version", texts.version)
        .text("release", texts.release)
        .text("summary", texts.summary)
        .text("description", texts.description)
        .text("group", texts.group)
        .text("license", texts.license)
        .text("url", texts.url);
}

// The ranked binary packages of one architecture; returns the number of rows printed.
int printBinaryPackages(const ArchSearch& where, const SearchText& text) {
    SearchRows rows(where.packages, search_sql::PACKAGES, text);
    const int name = rows.column("name"), version = rows.column("version"),
              release = rows.column("release"), summary = rows.column("summary"),
              description = rows.column("description"), group = rows.column("groupdescr"),
              idSource = rows.column("id_source"), fileName = rows.column("filename");
    SourceHead head(where.sources);
    const configTag* ct = where.ct;
    int count = 0;
    while (rows.step()) {
        ++count;
        if (where.jsonRows) {
            const SourceHead::Facts source = head.find(rows.integer(idSource));
            JsonObject row = where.jsonRows->object();
            printPackageTextsJson(row, {rows.text(name), rows.text(version), rows.text(release),
                                        rows.text(summary), rows.text(description),
                                        rows.text(group), source.license, source.url});
            row.text("download",
                     binaryDownloadAddress(ct, where.arch, rows.text(fileName), rows.text(name),
                                           rows.text(version), rows.text(release)));
            continue;
        }
        head.print(where, rows.integer(idSource), rows.text(group));
        if (where.request.query_compact) {
            emit(
                "<b><a href='%s?%s&searchbox=true' style=\"color:black\" target='ovelyn'>%s</a></b> "
                "%s-%s - %s<br>",
                attr(searchPrefix(ct)),
                packageLink(LinkPlace::Attribute, ct->tag, rows.text(name), where.arch),
                html(rows.text(name)), html(rows.text(version)), html(rows.text(release)),
                html(rows.text(summary)));
            continue;
        }
        emit("<b>%s</b> %s-%s<br>%s", html(rows.text(name)), html(rows.text(version)),
             html(rows.text(release)), html(rows.text(summary)));
        emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>"
             "%s</div>",
             html(rows.text(description)));
        printBinaryDownload(ct, where.arch, rows.text(fileName), rows.text(name),
                            rows.text(version), rows.text(release));
        emit("&nbsp;<div style='display:inline;background-color:lightblue;font-weight:strong'>"
             "&nbsp;<a href=#reply onclick='ovelyn_request(\"%s\")' style=\"color:black\">%s</a>"
             "&nbsp;</div>",
             packageLink(LinkPlace::Script, ct->tag, rows.text(name), where.arch), tr("Details"));
        emit("</div><br>");
    }
    return count;
}

// The section that the capability rows and the file rows of one architecture share; its head is
// printed before its first row, its end after the last.
class OtherResultsSection {
  public:
    OtherResultsSection(const ArchSearch& where, int packageRows)
        : where_(where), packageRows_(packageRows) {}

    // Counts one more row, printing the head of a page before the first.
    void addRow() {
        if (++rows_ > 1 || isJson(where_.request)) return;
        emit("<div style='position:relative'><hr><b>%s %s %s %s:</b><br>",
             packageRows_ > 0 ? tr("Other results in ") : tr("Results in"), html(where_.ct->tag),
             tr("for arch "), html(where_.arch));
    }
    void close() const {
        if (rows_ > 0 && !isJson(where_.request)) emit("</div><hr>");
    }
    int rows() const { return rows_; }

  private:
    const ArchSearch& where_;
    int packageRows_; // binary package rows printed before the section
    int rows_ = 0;
};

// Packages providing a capability whose name contains the text; returns the rows printed.
int printProvides(const ArchSearch& where, const SearchText& text, OtherResultsSection& section) {
    SearchRows rows(where.packages, search_sql::PROVIDES, text);
    const int name = rows.column("name", "packages"), version = rows.column("version", "packages"),
              release = rows.column("release", "packages"),
              capability = rows.column("name", "provided");
    const configTag* ct = where.ct;
    int count = 0;
    while (rows.step()) {
        ++count;
        section.addRow();
        if (where.jsonRows)
            where.jsonRows->object()
                .text("name", rows.text(name))
                .text("version", rows.text(version))
                .text("release", rows.text(release))
                .text("capability", rows.text(capability));
        else if (where.request.query_compact)
            emit("<a href='%s?%s&searchbox=true' style=\"color:black\" target='ovelyn'>%s</a> "
                 "(%s-%s) %s %s<br>",
                 attr(searchPrefix(ct)),
                 packageLink(LinkPlace::Attribute, ct->tag, rows.text(name), where.arch),
                 html(rows.text(name)), html(rows.text(version)), html(rows.text(release)),
                 tr("provides"), html(rows.text(capability)));
        else
            emit("<a href=#reply onclick='ovelyn_request(\"%s\")' "
                 "style=\"color:black;background-color:lightblue\">%s</a> (%s-%s) %s %s<br>",
                 packageLink(LinkPlace::Script, ct->tag, rows.text(name), where.arch),
                 html(rows.text(name)), html(rows.text(version)), html(rows.text(release)),
                 tr("provides"), html(rows.text(capability)));
    }
    return count;
}

enum class FileKind { Directory, Symlink, File };

FileKind fileKind(sqlite3_int64 flags) {
    return flags & 0x4000   ? FileKind::Directory
           : flags & 0x2000 ? FileKind::Symlink
                            : FileKind::File;
}

// Prints the file kind of a mode word with the blanks around it.
void printFileKind(sqlite3_int64 flags) {
    switch (fileKind(flags)) {
    case FileKind::Directory:
        emit(" %s ", tr("provides directory"));
        break;
    case FileKind::Symlink:
        emit(" %s ", tr("provides symbolic link"));
        break;
    case FileKind::File:
        emit(" %s ", tr("provides file"));
        break;
    }
}

const char* fileKindName(sqlite3_int64 flags) {
    switch (fileKind(flags)) {
    case FileKind::Directory:
        return "directory";
    case FileKind::Symlink:
        return "symlink";
    case FileKind::File:
        break;
    }
    return "file";
}

// Packaged files whose base name contains the text, from the architecture's file-list database
// `files` (opened for this list only; no rows when there is none). Returns the rows printed.
int printFiles(const ArchSearch& where, const SearchText& text, OtherResultsSection& section,
               sqlite3* files) {
    SearchRows rows(files, search_sql::FILES, text);
    const char* rel = "packages_files_rel";
    const int name = rows.column("name", rel), version = rows.column("version", rel),
              release = rows.column("release", rel), flags = rows.column("flags", rel),
              idFile = rows.column("id_file", rel);
    FilePathResolver paths(files);
    const configTag* ct = where.ct;
    int count = 0;
    while (rows.step()) {
        ++count;
        section.addRow();
        if (where.jsonRows) {
            char path[DB_BUFFER_SIZE];
            const bool resolved = paths.resolve(rows.integer(idFile), path);
            where.jsonRows->object()
                .text("name", rows.text(name))
                .text("version", rows.text(version))
                .text("release", rows.text(release))
                .text("kind", fileKindName(rows.integer(flags)))
                .text("path", resolved ? path : nullptr);
            continue;
        }
        emit("<a href=#reply onclick='ovelyn_request(\"%s\")' "
             "style=\"color:black;background-color:lightblue\">%s</a> (%s-%s)",
             packageLink(LinkPlace::Script, ct->tag, rows.text(name), where.arch),
             html(rows.text(name)), html(rows.text(version)), html(rows.text(release)));
        printFileKind(rows.integer(flags));
        char path[DB_BUFFER_SIZE];
        if (paths.resolve(rows.integer(idFile), path))
            emit("%s<br>", html(path));
        else
            emit("%s<br>", tr("(path unknown)"));
    }
    return count;
}

// Runs `rows`, which prints the rows of one list and returns their number; in a JSON reply it
// is given the array to print them into (on the page, null). There the rows are wrapped in the
// list's object: its kind, repository and architecture (none for source packages), and the
// number shown.
template <class Rows>
int printList(PageCounts& counts, const char* kind, const configTag* ct, const char* arch,
              Rows rows) {
    if (!counts.lists) return rows(nullptr);
    JsonObject list = counts.lists->object();
    list.text("list", kind).text("repository", ct->tag);
    if (arch) list.text("arch", arch);
    list.key("rows");
    int shown;
    {
        JsonArray array;
        shown = rows(&array);
    }
    list.number("shown", shown);
    return shown;
}

// The per-architecture steps: open the databases into their slots, then the package list, the
// capability list and, when asked for, the file list.
void searchArchitecture(ArchSearch where, int slot, const SearchText& text, PageCounts& counts,
                        PageConnections& connections) {
    where.packages = connections.binary(where.ct, slot, where.arch);
    where.sources = connections.sources(where.ct);
    if (!where.packages) {
        if (isUnreadableFile(binaryDatabaseName(where.ct, where.arch))) {
            counts.missing.push_back({"packages", where.ct, where.arch});
            counts.missing.push_back({"provides", where.ct, where.arch});
            if (where.request.search_files)
                counts.missing.push_back({"files", where.ct, where.arch});
        }
        return;
    }

    // The search of one list, with the JSON array its rows go to (none on the page).
    const auto into = [&where](JsonArray* rows) {
        ArchSearch list = where;
        list.jsonRows = rows;
        return list;
    };
    const int localresults =
        printList(counts, "packages", where.ct, where.arch,
                  [&](JsonArray* rows) { return printBinaryPackages(into(rows), text); });
    counts.numresults += localresults;
    OtherResultsSection section(where, localresults);
    counts.numresults += printList(counts, "provides", where.ct, where.arch, [&](JsonArray* rows) {
        return printProvides(into(rows), text, section);
    });
    if (where.request.search_files) {
        const std::string fileList = fileListDatabaseName(where.ct, where.arch);
        const Connection files(openReadOnly(fileList));
        connections.watch(files.get());
        if (!files && isUnreadableFile(fileList))
            counts.missing.push_back({"files", where.ct, where.arch});
        else
            counts.numresults +=
                printList(counts, "files", where.ct, where.arch, [&](JsonArray* rows) {
                    return printFiles(into(rows), text, section, files.get());
                });
    }
    section.close();
    if (localresults >= text.limit || section.rows() >= text.limit) counts.otherresults = 1;
}

// The matching source packages of one repository, in a JSON reply into `jsonRows`; returns the
// rows printed.
int printSourcePackages(const Request& request, configTag* ct, const SearchText& text,
                        PageConnections& connections, JsonArray* jsonRows) {
    sqlite3* sources = connections.sources(ct);
    SearchRows rows(sources, search_sql::SOURCES, text);
    if (!rows) {
        std::fprintf(stderr, "ERROR: SQLite: %s (%s)\n",
                     sources ? sqlite3_errmsg(sources) : sqlite3_errstr(SQLITE_CANTOPEN),
                     search_sql::plainStatement(search_sql::SOURCES).c_str());
        return 0;
    }
    const int name = rows.column("name"), version = rows.column("version"),
              release = rows.column("release"), summary = rows.column("summary"),
              description = rows.column("description"), group = rows.column("groupdescr"),
              license = rows.column("license"), url = rows.column("url");
    int count = 0;
    while (rows.step()) {
        ++count;
        if (jsonRows) {
            JsonObject row = jsonRows->object();
            printPackageTextsJson(row, {rows.text(name), rows.text(version), rows.text(release),
                                        rows.text(summary), rows.text(description),
                                        rows.text(group), rows.text(license), rows.text(url)});
            continue;
        }
        char favicon[TEXT_BUFFER_SIZE];
        get_favicon_from_url(rows.text(url), favicon, sizeof favicon);
        if (!request.query_compact) emit("<hr><br>");
        printTagsLine(nullptr, ct->tag, rows.text(group), rows.text(license));
        emit("<br><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;",
             attr(favicon));
        if (request.query_compact) {
            emit(
                "<b><a href='%s?%s&searchbox=true' style=\"color:black\" target='ovelyn'>%s</a></b> "
                "%s-%s - %s<br>",
                attr(searchPrefix(ct)),
                sourcePackageLink(LinkPlace::Attribute, ct->tag, rows.text(name)),
                html(rows.text(name)), html(rows.text(version)), html(rows.text(release)),
                html(rows.text(summary)));
            continue;
        }
        emit("<b>%s</b> %s-%s<br>%s<br><br>", html(rows.text(name)), html(rows.text(version)),
             html(rows.text(release)), html(rows.text(summary)));
        emit("<div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s</div>",
             html(rows.text(description)));
        emit("<div style='display:inline;background-color:lightblue;font-weight:strong'>&nbsp;<a "
             "href=#reply onclick='ovelyn_request(\"%s\")' style=\"color:black\">Details</a>"
             "&nbsp;</div>",
             sourcePackageLink(LinkPlace::Script, ct->tag, rows.text(name)));
    }
    return count;
}

// The number of the page shown, from 1. A limit of 0 shows no rows at all and counts as page 1.
long long pageShown(const Request& request) {
    return request.query_limit > 0
               ? static_cast<long long>(request.query_offset) / request.query_limit + 1
               : 1;
}

void printStatusLine(const Request& request, const PageCounts& counts) {
    if (counts.otherresults == 1 || pageShown(request) > 1)
        emit("%d %s.", counts.numresults, tr("result(s) shown"));
    else
        emit("%d %s.", counts.numresults, tr("result(s) found"));
}

// The pages around the one shown that the page links lead to: ten pages from the first (the
// current one sixth once it reaches 7) while more rows may follow, else up to ten pages before
// the current one. Empty (first > last) for a limit of 0, which has no pages to link to, and
// when the one page shown is all there is.
struct PageRange {
    long long page;  // the page shown
    long long first; // the first page linked
    long long last;  // the last page linked
};

PageRange pageRange(const Request& request, const PageCounts& counts) {
    const long long page = pageShown(request);
    if (request.query_limit <= 0) return {page, 1, 0};
    long long first, last;
    if (counts.otherresults == 1) {
        first = page >= 7 ? page - 5 : 1;
        last = first + 9;
    } else {
        first = page - 10 < 1 ? 1 : page - 10;
        last = page;
    }
    if (last <= 1) return {page, 1, 0};
    return {page, first, last};
}

void printPageLinks(const Request& request, const PageCounts& counts) {
    const PageRange pages = pageRange(request, counts);
    if (pages.first > pages.last) return;
    const int limit = request.query_limit;
    emit("&nbsp;[&nbsp;");
    for (long long j = pages.first; j <= pages.last; ++j) {
        if (j == pages.page) {
            emit("%d&nbsp", j);
            continue;
        }
        emit("<a href=#reply onclick='ovelyn_request(\"%s&limit=%d&offset=%d\")'>",
             url(request.query_next), limit, (j - 1) * limit);
        emit("%d</a>&nbsp", j);
    }
    emit("]");
}

// The member "paging" of a JSON reply: the page shown and the pages the page links lead to, the
// shown one among them, each with its offset.
void printPagingJson(JsonObject& document, const Request& request, const PageCounts& counts) {
    const PageRange pages = pageRange(request, counts);
    document.key("paging");
    JsonObject paging;
    paging.number("page", pages.page)
        .number("limit", request.query_limit)
        .number("offset", request.query_offset)
        .key("pages");
    JsonArray linked;
    for (long long j = pages.first; j <= pages.last; ++j)
        linked.object().number("page", j).number("offset", (j - 1) * request.query_limit);
}

// Every list: per repository and architecture searched, then the source packages.
void printLists(const Request& request, const SearchText& text, PageCounts& counts,
                PageConnections& connections) {
    SearchBudget& budget = connections.budget();
    for (configTag* ct : request.query_repositories) {
        if (budget.spent()) break;
        for (int slot = 0; slot < ARCHS_PER_REPOSITORY && ct->arch[slot] && !budget.spent();
             ++slot) {
            if (find_query_arch(request, ct->arch[slot]) < 0) continue;
            searchArchitecture({request, ct, ct->arch[slot]}, slot, text, counts, connections);
        }
    }
    if (request.search_sources) {
        for (configTag* ct : request.query_repositories) {
            if (budget.spent()) break;
            if (!connections.sources(ct) && isUnreadableFile(sourceDatabaseName(ct))) {
                counts.missing.push_back({"sources", ct, nullptr});
                continue;
            }
            const int localsourceresults =
                printList(counts, "sources", ct, nullptr, [&](JsonArray* rows) {
                    return printSourcePackages(request, ct, text, connections, rows);
                });
            counts.numresults += localsourceresults;
            if (localsourceresults >= text.limit) counts.otherresults = 1;
        }
    }
}

// The label of a missing list on the page.
output::Text<output::Context::Trusted> missingListLabel(const MissingList& list) {
    const std::string_view kind = list.kind;
    if (kind == "packages") return tr("packages");
    if (kind == "provides") return tr("capabilities");
    if (kind == "files") return tr("files");
    return tr("source packages");
}

// The line that names the lists left out, each as repository, architecture and kind; none when
// every list could be read.
void printMissingLists(const PageCounts& counts) {
    if (counts.missing.empty()) return;
    emit("<p>%s", tr("Not searched, as their databases cannot be read just now:"));
    const char* separator = " ";
    for (const MissingList& list : counts.missing) {
        emit("%s%s ", trusted(separator), html(list.ct->tag));
        if (list.arch) emit("%s ", html(list.arch));
        emit("%s", missingListLabel(list));
        separator = ", ";
    }
    emit("</p>");
}

// The member "missing" of a JSON reply: the lists left out, each named as in "lists"; none when
// every list could be read.
void printMissingListsJson(JsonObject& document, const PageCounts& counts) {
    if (counts.missing.empty()) return;
    document.key("missing");
    JsonArray missing;
    for (const MissingList& list : counts.missing) {
        JsonObject entry = missing.object();
        entry.text("list", list.kind).text("repository", list.ct->tag);
        if (list.arch) entry.text("arch", list.arch);
    }
}

// The same facts as the page: the search, every list with its rows, the lists missing, the rows
// shown, whether more may follow or the search was cut short, and the paging.
void printSearchJson(const Request& request, const SearchText& text, PageConnections& connections) {
    PageCounts counts;
    {
        JsonObject document;
        document.text("query", request.query).key("lists");
        {
            JsonArray lists;
            counts.lists = &lists;
            printLists(request, text, counts, connections);
            counts.lists = nullptr;
        }
        printMissingListsJson(document, counts);
        document.number("shown", counts.numresults)
            .boolean("more", counts.otherresults == 1)
            .boolean("cut_short", connections.budget().spent());
        printPagingJson(document, request, counts);
    }
    emitJson("\n");
}

} // namespace

void printQueryResponse(const Request& request) {
    const SearchText text = makeSearchText(request);
    PageCounts counts;
    PageConnections connections;
    SearchBudget& budget = connections.budget();
    listUnreadableFilesInReply();
    if (!isSearchWithinBounds(request.query)) budget.spendAll();
    if (isJson(request)) {
        printSearchJson(request, text, connections);
        return;
    }
    {
        const PageFrame frame(request);
        printLists(request, text, counts, connections);
        printMissingLists(counts);
        // The lists end where the budget ran out (or never began, for a text beyond the limits).
        if (budget.spent())
            emit("<p>%s</p>", tr("The search was cut short: it would take too long. A more precise "
                                 "search text helps."));

        emit("<hr>");
    } // the page element ends before the status line
    // A page that could not be read whole has no rows to count and no pages to link to.
    const bool readWhole = !databaseReadFailed();
    if (!request.reply_plain) emit("<querystatus><![CDATA[");
    if (readWhole) printStatusLine(request, counts);
    if (!request.reply_plain) {
        if (readWhole) printPageLinks(request, counts);
        emit("]]></querystatus>");
        emit("<title><![CDATA[%s '%s' :: %s]]></title>", tr("Search results for"),
             html(request.query), html(firstconfigtag->configdefaults->distribution_name));
    }
}
