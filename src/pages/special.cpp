// The special queries. "$latest$<tag>" lists the 100 latest source package builds of one
// repository, newest first, one line each: an icon whose tooltip compares the build with the
// parent repositories (upstream), counts the binary packages per architecture and shows the two
// latest changelog entries; the build date; the package link; a warning icon for builds not
// newer than upstream and for architectures that still need a port. Any other "$" query is
// answered by the package search with the text unchanged.
// Request keys read: "query" and the reply mode ("replyplain", "replytag").
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "page_frame.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "rpmvercmp.h"
#include "tarnwick.h"

namespace {

constexpr char LATEST_PREFIX[] = "$latest$";
constexpr std::size_t TOOLTIP_MAX = 4095; // bytes of a tooltip text

// A tooltip text built by appending; what would go beyond TOOLTIP_MAX bytes is cut off.
class Tooltip {
  public:
    template <class... Pieces> void append(const Pieces&... pieces) { (add(pieces), ...); }
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

  private:
    void add(std::string_view piece) {
        if (text_.size() < TOOLTIP_MAX) text_.append(piece.substr(0, TOOLTIP_MAX - text_.size()));
    }
    void add(const char* piece) { add(std::string_view(piece ? piece : "")); }
    void add(output::Text<output::Context::Trusted> translation) { add(translation.text); }
    void add(int number) { add(std::string_view(std::to_string(number))); }

    std::string text_;
};

// 00:00:00 local time on 1 January of the current year.
std::time_t startOfYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_sec = 0;
    local.tm_min = 0;
    local.tm_hour = 0;
    local.tm_mday = 1;
    local.tm_mon = 0;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The number of architecture slots in use: up to the first empty one, at most five.
int archCount(const configTag* ct) {
    int count = 0;
    while (count < ARCHS_PER_REPOSITORY && ct->arch[count] && *ct->arch[count])
        ++count;
    return count;
}

// The parents of `ct`: its chain before the repository itself.
std::vector<configTag*> parentsOf(const configTag* ct) {
    std::vector<configTag*> parents;
    for (int i = 0; i < ct->repository_level && i < CHAIN_SIZE && ct->repository[i]; ++i)
        parents.push_back(ct->repository[i]);
    return parents;
}

// The columns of a `sources` row that the page reads; texts are valid until the next step.
struct SourcePackage {
    sqlite3_int64 id;
    const char* name;
    int epoch;
    const char* version;
    const char* release;
    const char* summary;
    const char* url;
    long buildtime;
};

struct SourceColumns {
    explicit SourceColumns(const Statement& s)
        : id(s.column("id")), name(s.column("name")), epoch(s.column("epoch")),
          version(s.column("version")), release(s.column("release")), summary(s.column("summary")),
          url(s.column("url")), buildtime(s.column("buildtime")) {}
    int id, name, epoch, version, release, summary, url, buildtime;
};

SourcePackage readSource(const Statement& row, const SourceColumns& c) {
    return {row.integer(c.id),   row.text(c.name),        static_cast<int>(row.integer(c.epoch)),
            row.text(c.version), row.text(c.release),     row.text(c.summary),
            row.text(c.url),     row.integer(c.buildtime)};
}

// Reaches every database file of the page once: attached to the page's connection (the
// repository's source package database) while the library's limit allows, beyond it on a
// connection of its own; each statement is prepared once. With no page connection nothing is
// reachable and every statement is empty.
class PageFiles {
  public:
    PageFiles(RequestDatabases& databases, OpenDatabase* home)
        : databases_(databases), home_(home) {}

    // Makes `file` reachable under `alias` now (a failure is reported once, here).
    void reach(const std::string& file, const std::string& alias) { reachOf(file, alias); }

    // The statement `sqlOn` writes for the schema that names `file`, prepared at its first use;
    // an empty statement when the file is not reachable.
    template <class SqlOn>
    Statement& statement(const std::string& file, const std::string& alias, SqlOn sqlOn) {
        const Reach& reach = reachOf(file, alias);
        if (!reach.db) return none_;
        return reach.db->statement(sqlOn(reach.schema));
    }

  private:
    struct Reach {
        OpenDatabase* db = nullptr;
        std::string schema;
    };

    const Reach& reachOf(const std::string& file, const std::string& alias) {
        auto found = reaches_.find(file);
        if (found != reaches_.end()) return found->second;
        Reach reach;
        if (home_ && home_->hasRoomFor(1)) {
            reach.schema = home_->attach(file, alias);
            if (!reach.schema.empty()) reach.db = home_;
        } else if (home_) {
            reach.db = databases_.open(file);
            reach.schema = "main";
        }
        return reaches_.emplace(file, std::move(reach)).first->second;
    }

    RequestDatabases& databases_;
    OpenDatabase* home_;
    std::map<std::string, Reach> reaches_; // by file
    Statement none_;
};

// Makes the page's files reachable before any statement is prepared, in the order the
// statements first need them: the parents' source package databases, the repository's binary
// package databases, then the parents' ones.
void reachPageFiles(const configTag* ct, PageFiles& files) {
    for (const configTag* parent : parentsOf(ct))
        files.reach(sourceDatabaseName(parent), sourceAlias(parent));
    for (int slot = 0; slot < archCount(ct); ++slot)
        files.reach(binaryDatabaseName(ct, ct->arch[slot]), binaryAlias(ct, ct->arch[slot]));
    for (const configTag* parent : parentsOf(ct))
        for (int slot = 0; slot < archCount(parent); ++slot)
            files.reach(binaryDatabaseName(parent, parent->arch[slot]),
                        binaryAlias(parent, parent->arch[slot]));
}

// The same-named source packages of `parent`.
Statement& parentLookup(PageFiles& files, const configTag* parent) {
    return files.statement(sourceDatabaseName(parent), sourceAlias(parent),
                           [](const std::string& schema) {
                               return "SELECT * FROM " + schema + ".sources WHERE name=?1";
                           });
}

// What one line shows besides the source package's own columns.
struct RowStatus {
    Tooltip updates;
    Tooltip warning;
    int built_for_arch[ARCHS_PER_REPOSITORY] = {};
    int built_for_arch_upstream[ARCHS_PER_REPOSITORY] = {};
    bool is_update = false;
};

// Binary packages of `r`'s architecture `arch` built from source `sourceId`; 0 when the
// statement does not prepare.
int countBuilt(PageFiles& files, const configTag* r, const char* arch, sqlite3_int64 sourceId) {
    Statement& count = files.statement(
        binaryDatabaseName(r, arch), binaryAlias(r, arch), [](const std::string& schema) {
            return "SELECT count(*) FROM " + schema + ".packages WHERE id_source=?1";
        });
    count.bindInteger(1, sourceId);
    return count.step() ? count.integer(0) : 0;
}

// Adds the builds of `upstreamId` in each of `parent`'s architectures.
void countUpstreamBuilds(PageFiles& files, const configTag* parent, sqlite3_int64 upstreamId,
                         RowStatus& row) {
    for (int slot = 0; slot < archCount(parent); ++slot)
        row.built_for_arch_upstream[slot] +=
            countBuilt(files, parent, parent->arch[slot], upstreamId);
}

// Compares `local` with the same-named source package of every parent, in chain order: the
// last parent carrying it is named in `updates`, each older or equal build adds a warning.
void compareWithParents(const configTag* ct, PageFiles& files, const SourcePackage& local,
                        RowStatus& row) {
    for (const configTag* parent : parentsOf(ct)) {
        Statement& lookup = parentLookup(files, parent);
        lookup.bind(1, local.name);
        if (!lookup.step()) continue;
        const SourcePackage upstream = readSource(lookup, SourceColumns(lookup));
        const char* parentTag = parent->tag;

        row.updates = Tooltip();
        row.updates.append(tr("Updates"), " ", upstream.name, "(", parentTag, ",", upstream.version,
                           "-", upstream.release, ")\n");
        const int order = packageVerCmp(local.epoch, local.version, local.release, upstream.epoch,
                                        upstream.version, upstream.release);
        if (order == 0)
            row.warning.append(tr("Has same version as upstream package in"), " ", parentTag);
        else if (order < 0)
            row.warning.append(tr("Has older version than upstream package in"), " ", parentTag,
                               " (", local.epoch, ":", local.version, "-", local.release,
                               " <= ", upstream.epoch, ":", upstream.version, "-", upstream.release,
                               ")\n");
        countUpstreamBuilds(files, parent, upstream.id, row);
        row.is_update = true;
    }
}

// The repository's own builds per architecture, into `updates`.
void addLocalBuilds(const configTag* ct, PageFiles& files, sqlite3_int64 sourceId, RowStatus& row) {
    row.updates.append("\n", tr("Packages for"), ": ");
    for (int slot = 0; slot < archCount(ct); ++slot) {
        const char* arch = ct->arch[slot];
        row.built_for_arch[slot] = countBuilt(files, ct, arch, sourceId);
        if (row.built_for_arch[slot] > 0)
            row.updates.append(arch, "(", row.built_for_arch[slot], ") ");
    }
    row.updates.append("\n");
}

// A warning for each architecture slot built upstream but not here.
void addPortsNeeded(const configTag* ct, RowStatus& row) {
    for (int slot = 0; slot < archCount(ct); ++slot)
        if (row.built_for_arch_upstream[slot] > 0 && row.built_for_arch[slot] == 0)
            row.warning.append(tr("Needs port to"), " ", ct->arch[slot], "\n");
}

// The two latest changelog entries, newest first; nothing when the statement did not prepare.
void addLatestChanges(Statement& changes, sqlite3_int64 sourceId, Tooltip& updates) {
    if (!changes) return;
    changes.reset();
    changes.bindInteger(1, sourceId);
    updates.append("\n", tr("Latest changes:"));
    const int time = changes.column("time");
    const int author = changes.column("name", "packagers");
    const int release = changes.column("release");
    const int text = changes.column("text");
    humanDate strdate;
    while (changes.step())
        updates.append("\n", simpleTimeToHuman(changes.integer(time), &strdate), " - ",
                       changes.text(author), " (", changes.text(release), ")\n",
                       changes.text(text));
    updates.append("\n");
}

void printRow(const configTag* ct, const SourcePackage& source, const RowStatus& row,
              std::time_t yearStart) {
    const configDefaults* defaults = ct->configdefaults;
    if (row.is_update)
        emit("<img class=\"ovelynimg14\" src=\"%s/pkgup.png\" title=\"%s\" width=\"14\" "
             "height=\"14\">&nbsp;",
             attr(defaults->url_dir), attr(row.updates.text()));
    else
        emit("<img class=\"ovelynimg14\" src=\"%s/pkg.png\" width=\"14\" height=\"14\">&nbsp;",
             attr(defaults->url_dir));

    humanDate strdate;
    simpleTimeToTemplate(source.buildtime, source.buildtime < yearStart ? "%Y/%m/%d" : "%m/%d",
                         &strdate);
    char favicon[DB_BUFFER_SIZE];
    get_favicon_from_url(source.url, favicon, sizeof favicon);
    emit("%s <img class=\"ovelynimg12\" src=\"%s\" width=\"12\" height=\"12\">&nbsp;",
         html(strdate), attr(favicon));

    emit("<b><a href='%s?%s&searchbox=true' style=\"color:black\" target='ovelyn' title=\"%s\">"
         "%s</a></b> %s-%s",
         attr(defaults->url_search_prefix),
         sourcePackageLink(LinkPlace::Attribute, ct->tag, source.name), attr(source.summary),
         html(source.name), html(source.version), html(source.release));
    if (!row.warning.empty())
        emit("<img class=\"ovelynimg14\" src=\"%s/warning-icon.png\" title=\"%s\" width=\"14\" "
             "height=\"14\">",
             attr(defaults->url_dir), attr(row.warning.text()));
    emit("<br>");
}

// Prints one line per source package of the 100 latest builds; returns the summary of the last
// one listed (empty when none was).
std::string printLatestBuilds(const configTag* ct, sqlite3* db, PageFiles& files,
                              std::time_t yearStart) {
    Statement sources(db, "SELECT * FROM sources ORDER BY buildtime DESC LIMIT 100");
    const SourceColumns columns(sources);
    Statement changes(db, "SELECT * FROM changelog,packagers WHERE id_source=?1 AND "
                          "changelog.id_packager=packagers.id ORDER BY changelog.time DESC "
                          "LIMIT 2");
    std::string lastSummary;
    while (sources.step()) {
        const SourcePackage source = readSource(sources, columns);
        RowStatus row;
        compareWithParents(ct, files, source, row);
        addLocalBuilds(ct, files, source.id, row);
        addPortsNeeded(ct, row);
        addLatestChanges(changes, source.id, row.updates);
        printRow(ct, source, row, yearStart);
        lastSummary = source.summary ? source.summary : "";
    }
    return lastSummary;
}

// Answers "$latest$<tag>": nothing at all for a tag that names no repository, or when the
// repository has architectures (whose counts the source package database carries) and its
// source package database does not open.
void printLatestQuery(const Request& request, const char* tag, std::time_t yearStart) {
    configTag* ct = findRepositoryByTag(tag);
    if (!ct) return;
    RequestDatabases databases;
    OpenDatabase* db = databases.open(sourceDatabaseName(ct));
    if (!db && archCount(ct) > 0) return;
    PageFiles files(databases, db);
    reachPageFiles(ct, files);
    PageFrame frame(request);
    frame.setTitle(printLatestBuilds(ct, db ? db->get() : nullptr, files, yearStart));
}

} // namespace

void printSpecialQueryResponse(const Request& request) {
    const std::time_t yearStart = startOfYear();
    if (std::strncmp(request.query, LATEST_PREFIX, sizeof LATEST_PREFIX - 1) != 0) {
        printQueryResponse(request);
        return;
    }
    printLatestQuery(request, request.query + sizeof LATEST_PREFIX - 1, yearStart);
}
