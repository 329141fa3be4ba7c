// The special queries. "$latest$<tag>" lists the 100 latest source package builds of one
// repository, newest first, one line each: an icon whose tooltip compares the build with the
// parent repositories (upstream), counts the binary packages per architecture and shows the two
// latest changelog entries; the build date; the package link; a warning icon for builds not
// newer than upstream and for architectures that still need a port. Any other "$" query is
// answered by the package search with the text unchanged (the route table says so).
// This file gathers the lines (latest_builds.h); latest_html.cpp prints them as the page,
// latest_json.cpp as JSON ("format=json") and latest_atom.cpp as an Atom feed ("format=atom").
// Request keys read: "query", the reply mode ("replyplain", "replytag") and "format".
#include <cstring>
#include <string>
#include <vector>

#include "build_marks.h"
#include "database.h"
#include "latest_builds.h"
#include "page_files.h"
#include "pages.h"
#include "repository_chain.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"

namespace {

constexpr char LATEST_PREFIX[] = "$latest$";

// The columns of a `sources` row that the page reads; texts are valid until the next step.
struct SourceRow {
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

SourceRow readSource(const Statement& row, const SourceColumns& c) {
    return {row.integer(c.id),   row.text(c.name),        static_cast<int>(row.integer(c.epoch)),
            row.text(c.version), row.text(c.release),     row.text(c.summary),
            row.text(c.url),     row.integer(c.buildtime)};
}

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

// The same-named source packages of `parent`: the columns the comparison and the counts read
// (the others read as absent).
Statement& parentLookup(PageFiles& files, const configTag* parent) {
    return files.statement(
        sourceDatabaseName(parent), sourceAlias(parent), [](const std::string& schema) {
            return "SELECT id,name,epoch,version,release FROM " + schema + ".sources WHERE name=?1";
        });
}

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

// The builds per architecture slot; `upstream` adds the counts of every parent carrying the
// package, slot by slot.
struct BuildCounts {
    int local[ARCHS_PER_REPOSITORY] = {};
    int upstream[ARCHS_PER_REPOSITORY] = {};
};

// Adds the builds of `upstreamId` in each of `parent`'s architectures.
void countUpstreamBuilds(PageFiles& files, const configTag* parent, sqlite3_int64 upstreamId,
                         BuildCounts& counts) {
    for (int slot = 0; slot < archCount(parent); ++slot)
        counts.upstream[slot] += countBuilt(files, parent, parent->arch[slot], upstreamId);
}

// The same-named source package of every parent carrying it, in chain order, each compared with
// the local build, with its builds counted.
void compareWithParents(const configTag* ct, PageFiles& files, const SourceRow& local,
                        LatestBuild& build, BuildCounts& counts) {
    for (const configTag* parent : parentsOf(ct)) {
        Statement& lookup = parentLookup(files, parent);
        lookup.bind(1, local.name);
        if (!lookup.step()) continue;
        const SourceRow upstream = readSource(lookup, SourceColumns(lookup));
        build.upstream.push_back(
            {parent->tag, optionalText(upstream.name), upstream.epoch,
             optionalText(upstream.version), optionalText(upstream.release),
             compareWithUpstream({local.epoch, local.version, local.release},
                                 {upstream.epoch, upstream.version, upstream.release})});
        countUpstreamBuilds(files, parent, upstream.id, counts);
    }
}

// The repository's own builds per architecture slot, beside the parents' of the same slot.
void countLocalBuilds(const configTag* ct, PageFiles& files, sqlite3_int64 sourceId,
                      BuildCounts& counts, LatestBuild& build) {
    for (int slot = 0; slot < archCount(ct); ++slot) {
        const char* arch = ct->arch[slot];
        counts.local[slot] = countBuilt(files, ct, arch, sourceId);
        build.archs.push_back({arch, counts.local[slot], counts.upstream[slot]});
    }
}

// The two latest changelog entries, newest first; none, and not read, when the statement did
// not prepare.
void readLatestChanges(Statement& changes, sqlite3_int64 sourceId, LatestBuild& build) {
    if (!changes) return;
    changes.reset();
    changes.bindInteger(1, sourceId);
    build.changesRead = true;
    const int time = changes.column("time");
    const int author = changes.column("name", "packagers");
    const int release = changes.column("release");
    const int text = changes.column("text");
    while (changes.step())
        build.latestChanges.push_back({changes.integer(time), optionalText(changes.text(author)),
                                       optionalText(changes.text(release)),
                                       optionalText(changes.text(text))});
}

LatestBuild recordOf(const SourceRow& source) {
    LatestBuild build;
    build.name = optionalText(source.name);
    build.epoch = source.epoch;
    build.version = optionalText(source.version);
    build.release = optionalText(source.release);
    build.summary = optionalText(source.summary);
    build.url = optionalText(source.url);
    build.buildtime = source.buildtime;
    return build;
}

// The 100 latest builds with what their lines show, newest first.
LatestBuilds gatherLatestBuilds(const configTag* ct, sqlite3* db, PageFiles& files) {
    Statement sources(db, "SELECT * FROM sources ORDER BY buildtime DESC LIMIT 100");
    const SourceColumns columns(sources);
    Statement changes(db, "SELECT * FROM changelog,packagers WHERE id_source=?1 AND "
                          "changelog.id_packager=packagers.id ORDER BY changelog.time DESC "
                          "LIMIT 2");
    LatestBuilds list{ct, {}};
    while (sources.step()) {
        const SourceRow source = readSource(sources, columns);
        LatestBuild build = recordOf(source);
        BuildCounts counts;
        compareWithParents(ct, files, source, build, counts);
        countLocalBuilds(ct, files, source.id, counts, build);
        readLatestChanges(changes, source.id, build);
        list.rows.push_back(std::move(build));
    }
    return list;
}

} // namespace

// Answers "$latest$<tag>": no list for a tag that names no repository, or when the repository
// has architectures (whose counts the source package database carries) and its source package
// database does not open.
LatestBuilds gatherLatestQuery(const Request& request) {
    const char* tag = request.query + sizeof LATEST_PREFIX - 1;
    configTag* ct = findRepositoryByTag(tag);
    if (!ct) return {nullptr, {}, "The query names no configured repository.", tag};
    RequestDatabases databases;
    OpenDatabase* db = databases.open(sourceDatabaseName(ct));
    if (!db && archCount(ct) > 0)
        return {nullptr, {}, "The repository's source package database does not open."};
    PageFiles files(databases, db);
    reachPageFiles(ct, files);
    return gatherLatestBuilds(ct, db ? db->get() : nullptr, files);
}

bool isLatestQuery(const char* query) {
    return std::strncmp(query, LATEST_PREFIX, sizeof LATEST_PREFIX - 1) == 0;
}
