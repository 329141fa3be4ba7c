// The special queries. "$latest$<tag>" lists the 100 latest source package builds of one
// repository, newest first, one line each: an icon whose tooltip compares the build with the
// parent repositories (upstream), counts the binary packages per architecture and shows the two
// latest changelog entries; the build date; the package link; a warning icon for builds not
// newer than upstream and for architectures that still need a port. Any other "$" query is
// answered by the package search with the text unchanged.
// Request keys read: "query" and the reply mode ("replyplain", "replytag").
#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "latest_builds.h"
#include "pages.h"
#include "reply.h"
#include "request.h"
#include "rpmvercmp.h"
#include "tarnwick.h"

namespace {

constexpr char LATEST_PREFIX[] = "$latest$";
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

// The lookup by name in one parent's attached source package database; an empty statement
// when the alias is missing.
struct ParentLookup {
    configTag* parent;
    Statement byName;
};

std::vector<ParentLookup> prepareParentLookups(const configTag* ct, sqlite3* db) {
    std::vector<ParentLookup> lookups;
    for (configTag* parent : parentsOf(ct))
        lookups.push_back({parent, Statement(db, "SELECT * FROM " + sourceAlias(parent) +
                                                     ".sources WHERE name=?1")});
    return lookups;
}

// Binary packages built from source `sourceId` in the attached database `alias`; 0 when the
// statement does not prepare.
int countBuilt(sqlite3* dbb, const std::string& alias, sqlite3_int64 sourceId) {
    Statement count(dbb, "SELECT count(*) FROM " + alias +
                             ".packages WHERE id_source=" + std::to_string(sourceId));
    return count.step() ? count.integer(0) : 0;
}

// The builds per architecture slot; `upstream` adds the counts of every parent carrying the
// package, slot by slot.
struct BuildCounts {
    int local[ARCHS_PER_REPOSITORY] = {};
    int upstream[ARCHS_PER_REPOSITORY] = {};
};

// Adds the builds of `upstreamId` in each of `parent`'s architectures, attaching that
// architecture's database to `dbb` only for the count.
void countUpstreamBuilds(configTag* parent, sqlite3* dbb, sqlite3_int64 upstreamId,
                         BuildCounts& counts) {
    for (int slot = 0; dbb && slot < archCount(parent); ++slot) {
        const char* arch = parent->arch[slot];
        attachRepositoryDatabases(parent, dbb, arch, 0);
        counts.upstream[slot] += countBuilt(dbb, binaryAlias(parent, arch), upstreamId);
        detachRepositoryDatabases(parent, dbb, arch, 0);
    }
}

// The same-named source package of every parent carrying it, in chain order, each compared with
// the local build, with its builds counted.
void compareWithParents(std::vector<ParentLookup>& lookups, sqlite3* dbb, const SourceRow& local,
                        LatestBuild& build, BuildCounts& counts) {
    for (ParentLookup& lookup : lookups) {
        lookup.byName.reset();
        lookup.byName.bind(1, local.name);
        if (!lookup.byName.step()) continue;
        const SourceRow upstream = readSource(lookup.byName, SourceColumns(lookup.byName));
        build.upstream.push_back(
            {lookup.parent->tag, optionalText(upstream.name), upstream.epoch,
             optionalText(upstream.version), optionalText(upstream.release),
             packageVerCmp(local.epoch, local.version, local.release, upstream.epoch,
                           upstream.version, upstream.release)});
        countUpstreamBuilds(lookup.parent, dbb, upstream.id, counts);
    }
}

// The repository's own builds per architecture slot, beside the parents' of the same slot.
void countLocalBuilds(const configTag* ct, sqlite3* dbb, sqlite3_int64 sourceId,
                      BuildCounts& counts, LatestBuild& build) {
    for (int slot = 0; slot < archCount(ct); ++slot) {
        const char* arch = ct->arch[slot];
        if (dbb) counts.local[slot] = countBuilt(dbb, binaryAlias(ct, arch), sourceId);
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
LatestBuilds gatherLatestBuilds(const configTag* ct, sqlite3* db, sqlite3* dbb) {
    Statement sources(db, "SELECT * FROM sources ORDER BY buildtime DESC LIMIT 100");
    const SourceColumns columns(sources);
    std::vector<ParentLookup> lookups = prepareParentLookups(ct, db);
    Statement changes(db, "SELECT * FROM changelog,packagers WHERE id_source=?1 AND "
                          "changelog.id_packager=packagers.id ORDER BY changelog.time DESC "
                          "LIMIT 2");
    LatestBuilds list{ct, {}};
    while (sources.step()) {
        const SourceRow source = readSource(sources, columns);
        LatestBuild build = recordOf(source);
        BuildCounts counts;
        compareWithParents(lookups, dbb, source, build, counts);
        countLocalBuilds(ct, dbb, source.id, counts, build);
        readLatestChanges(changes, source.id, build);
        list.rows.push_back(std::move(build));
    }
    return list;
}

// Answers "$latest$<tag>": nothing at all for a tag that names no repository, or when the
// second connection does not open.
// The reply for a list that cannot be made: nothing at all on the page, 404 in the other
// formats.
void printNoList(const Request& request, const char* reason) {
    if (request.format != ReplyFormat::Page) reply::fail(reply::Failure::NotFound, reason);
}

void printLatestBuilds(const Request& request, const LatestBuilds& list) {
    switch (request.format) {
    case ReplyFormat::Json:
        printLatestBuildsJson(list);
        return;
    case ReplyFormat::Atom:
        printLatestBuildsAtom(list);
        return;
    default:
        printLatestBuildsHtml(request, list);
        return;
    }
}

void printLatestQuery(const Request& request, const char* tag) {
    configTag* ct = findRepositoryByTag(tag);
    if (!ct) {
        printNoList(request, "The query names no configured repository.");
        return;
    }
    Connection db(openRepositoryDatabase(ct, nullptr));
    if (db) attachCtDatabases(ct, db.get(), nullptr);
    Connection dbb;
    if (archCount(ct) > 0) {
        dbb = Connection(openRepositoryDatabase(ct, nullptr));
        if (!dbb) {
            printNoList(request, "The repository's source package database does not open.");
            return;
        }
        for (int slot = 0; slot < archCount(ct); ++slot)
            attachRepositoryDatabases(ct, dbb.get(), ct->arch[slot], 0);
    }
    printLatestBuilds(request, gatherLatestBuilds(ct, db.get(), dbb.get()));
}

} // namespace

void printSpecialQueryResponse(const Request& request) {
    if (std::strncmp(request.query, LATEST_PREFIX, sizeof LATEST_PREFIX - 1) != 0) {
        if (request.format == ReplyFormat::Atom) {
            reply::fail(reply::Failure::BadRequest, "Only $latest$ queries have a feed.");
            return;
        }
        printQueryResponse(request);
        return;
    }
    printLatestQuery(request, request.query + sizeof LATEST_PREFIX - 1);
}
