// The package search page: for every repository and architecture chosen for searching, the
// ranked binary packages, capabilities and files whose text contains the query; then the
// matching source packages; the status line with the page links, and the title.
//
// Request keys read: query, limit, offset, query_compact,
// search_sources, search_files, search_devel, search_orvale3, search_orvale2, search_orvale1,
// search_i586, search_x86_64, search_arm, replyplain, replytag, and every pass-through pair of
// query_next, which the page links repeat.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "page_frame.h"
#include "pages.h"
#include "request.h"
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

// Counters of the whole page.
struct PageCounts {
    int numresults = 0;   // rows printed, all lists together
    int otherresults = 0; // 1 once some list filled a whole page
};

// The database connections of the page and the budget they all count against (it outlives
// them). Each repository's binary package database per architecture slot and its source package
// database are opened at first use and kept for the rest of the page; a file that does not open
// is reported at each try and gives a null connection.
class PageConnections {
  public:
    PageConnections() : budget_(SEARCH_BUDGET_STEPS) {}

    sqlite3* binary(const configTag* ct, int slot, const char* arch) {
        return open(slots_[ct].binary[slot], binaryDatabaseName(ct, arch));
    }
    sqlite3* sources(const configTag* ct) {
        return open(slots_[ct].sources, sourceDatabaseName(ct));
    }
    // Counts a connection the caller holds against the budget as well.
    void watch(sqlite3* db) { budget_.watch(db); }
    SearchBudget& budget() { return budget_; }

  private:
    struct RepositorySlots {
        Connection binary[ARCHS_PER_REPOSITORY];
        Connection sources;
    };

    sqlite3* open(Connection& slot, const std::string& file) {
        if (slot) return slot.get();
        slot = Connection(openReadOnly(file));
        if (!slot)
            std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s; ignoring.\n", file.c_str());
        budget_.watch(slot.get());
        return slot.get();
    }

    SearchBudget budget_;
    std::map<const configTag*, RepositorySlots> slots_;
};

// One repository and one of its architectures being searched.
struct ArchSearch {
    const Request& request;
    configTag* ct;
    const char* arch;            // the architecture name
    sqlite3* packages = nullptr; // its binary package database
    sqlite3* sources = nullptr;  // the repository's source package database, or null
};

void bindInteger(Statement& statement, const char* name, sqlite3_int64 value) {
    if (statement)
        sqlite3_bind_int64(statement.get(), sqlite3_bind_parameter_index(statement.get(), name),
                           value);
}

// The index of the first ARCHS entry named `arch` whose search flag is set; -1 for none.
int find_query_arch(const Request& request, const char* arch) {
    for (int i = 0; i < ARCHS_COUNT; ++i)
        if (request.query_archs[i] && std::string_view(ARCHS[i]) == arch) return i;
    return -1;
}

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

    void print(const ArchSearch& where, sqlite3_int64 idSource, const char* group) {
        if (!lookup_) return;
        lookup_.reset();
        bindInteger(lookup_, ":id", idSource);
        const bool found = lookup_.step();
        const char* url = found ? lookup_.text(url_) : nullptr;
        const char* license = found ? lookup_.text(license_) : nullptr;
        char favicon[TEXT_BUFFER_SIZE];
        get_favicon_from_url(url, favicon, sizeof favicon);
        if (where.request.query_compact)
            emit("<div class=\"ovelyncompact\" style='position:relative'>");
        else
            emit("<div style='position:relative'><hr><br>");
        printTagsLine(where.arch, where.ct->tag, group, license);
        emit("<br><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;",
             attr(favicon));
    }

  private:
    Statement lookup_;
    int url_ = -1;
    int license_ = -1;
};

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

    // Counts one more row, printing the head before the first.
    void addRow() {
        if (++rows_ > 1) return;
        emit("<div style='position:relative'><hr><b>%s %s %s %s:</b><br>",
             packageRows_ > 0 ? tr("Other results in ") : tr("Results in"), html(where_.ct->tag),
             tr("for arch "), html(where_.arch));
    }
    void close() const {
        if (rows_ > 0) emit("</div><hr>");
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
        if (where.request.query_compact)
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

// Prints the file kind of a mode word with the blanks around it.
void printFileKind(int flags) {
    if (flags & 0x4000)
        emit(" %s ", tr("provides directory"));
    else if (flags & 0x2000)
        emit(" %s ", tr("provides symbolic link"));
    else
        emit(" %s ", tr("provides file"));
}

// Packaged files whose base name contains the text, from the architecture's file-list database
// (opened for this list only; skipped silently when it does not open). Returns the rows printed.
int printFiles(const ArchSearch& where, const SearchText& text, OtherResultsSection& section,
               PageConnections& connections) {
    Connection files(openReadOnly(fileListDatabaseName(where.ct, where.arch)));
    connections.watch(files.get());
    SearchRows rows(files.get(), search_sql::FILES, text);
    const char* rel = "packages_files_rel";
    const int name = rows.column("name", rel), version = rows.column("version", rel),
              release = rows.column("release", rel), flags = rows.column("flags", rel),
              idFile = rows.column("id_file", rel);
    FilePathResolver paths(files.get());
    const configTag* ct = where.ct;
    int count = 0;
    while (rows.step()) {
        ++count;
        section.addRow();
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

// The per-architecture steps: open the databases into their slots, then the package list, the
// capability list and, when asked for, the file list.
void searchArchitecture(ArchSearch where, int slot, const SearchText& text, PageCounts& counts,
                        PageConnections& connections) {
    where.packages = connections.binary(where.ct, slot, where.arch);
    where.sources = connections.sources(where.ct);
    if (!where.packages) return;

    const int localresults = printBinaryPackages(where, text);
    counts.numresults += localresults;
    OtherResultsSection section(where, localresults);
    counts.numresults += printProvides(where, text, section);
    if (where.request.search_files)
        counts.numresults += printFiles(where, text, section, connections);
    section.close();
    if (localresults >= text.limit || section.rows() >= text.limit) counts.otherresults = 1;
}

// The matching source packages of one repository; returns the rows printed.
int printSourcePackages(const Request& request, configTag* ct, const SearchText& text,
                        PageConnections& connections) {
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

// Links to the pages around the one shown: ten pages from the first (the current one sixth
// once it reaches 7) while more rows may follow, else up to ten pages before the current one.
// A limit of 0 has no pages to link to.
void printPageLinks(const Request& request, const PageCounts& counts) {
    const int limit = request.query_limit;
    if (limit <= 0) return;
    const long long page = pageShown(request);
    long long first, last;
    if (counts.otherresults == 1) {
        first = page >= 7 ? page - 5 : 1;
        last = first + 9;
    } else {
        first = page - 10 < 1 ? 1 : page - 10;
        last = page;
    }
    if (last <= 1) return;
    emit("&nbsp;[&nbsp;");
    for (long long j = first; j <= last; ++j) {
        if (j == page) {
            emit("%d&nbsp", j);
            continue;
        }
        emit("<a href=#reply onclick='ovelyn_request(\"%s&limit=%d&offset=%d\")'>",
             url(request.query_next), limit, (j - 1) * limit);
        emit("%d</a>&nbsp", j);
    }
    emit("]");
}

} // namespace

void printQueryResponse(const Request& request) {
    const SearchText text = makeSearchText(request);
    PageCounts counts;
    PageConnections connections;
    SearchBudget& budget = connections.budget();
    if (!isSearchWithinBounds(request.query)) budget.spendAll();
    {
        const PageFrame frame(request);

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
                const int localsourceresults = printSourcePackages(request, ct, text, connections);
                counts.numresults += localsourceresults;
                if (localsourceresults >= text.limit) counts.otherresults = 1;
            }
        }
        // The lists end where the budget ran out (or never began, for a text beyond the limits).
        if (budget.spent())
            emit("<p>%s</p>", tr("The search was cut short: it would take too long. A more precise "
                                 "search text helps."));

        emit("<hr>");
    } // the page element ends before the status line
    if (!request.reply_plain) emit("<querystatus><![CDATA[");
    printStatusLine(request, counts);
    if (!request.reply_plain) {
        printPageLinks(request, counts);
        emit("]]></querystatus>");
        emit("<title><![CDATA[%s '%s' :: %s]]></title>", tr("Search results for"),
             html(request.query), html(firstconfigtag->configdefaults->distribution_name));
    }
}
