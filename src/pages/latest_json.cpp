// The latest builds as a JSON document: per line the source package, its link, the comparison
// with each parent carrying it, the builds per architecture, the warnings and the latest changes
// (docs/api.md, docs/schemas/latest.schema.json).
#include "json_members.h"
#include "latest_builds.h"
#include "latest_texts.h"
#include "package_json.h"
#include "reply.h"
#include "tarnwick.h"

namespace {

const char* comparisonName(int order) {
    return order > 0 ? "newer" : order < 0 ? "older" : "same";
}

void printUpstreamJson(const LatestBuild& build) {
    JsonArray array;
    for (const UpstreamBuild& upstream : build.upstream) {
        array.next();
        JsonObject()
            .text("repository", upstream.repository)
            .text("name", upstream.name)
            .number("epoch", upstream.epoch)
            .text("version", upstream.version)
            .text("release", upstream.release)
            .text("comparison", comparisonName(upstream.order));
    }
}

void printArchsJson(const LatestBuild& build) {
    JsonArray array;
    for (const ArchBuilds& arch : build.archs) {
        array.next();
        JsonObject()
            .text("arch", arch.arch)
            .number("built", arch.built)
            .number("built_upstream", arch.builtUpstream)
            .boolean("needs_port", arch.needsPort());
    }
}

// What the warning icon tells, in its order: each parent carrying the same or a newer build,
// then each architecture that needs a port.
void printWarningsJson(const LatestBuild& build) {
    JsonArray array;
    for (const UpstreamBuild& upstream : build.upstream) {
        if (upstream.order > 0) continue;
        array.next();
        JsonObject()
            .text("kind", upstream.order == 0 ? "same_as_upstream" : "older_than_upstream")
            .text("repository", upstream.repository);
    }
    for (const ArchBuilds& arch : build.archs) {
        if (!arch.needsPort()) continue;
        array.next();
        JsonObject().text("kind", "needs_port").text("arch", arch.arch);
    }
}

void printBuildJson(const configTag* ct, const LatestBuild& build) {
    JsonObject line;
    line.text("name", build.name)
        .number("epoch", build.epoch)
        .text("version", build.version)
        .text("release", build.release)
        .text("summary", build.summary)
        .text("url", build.url)
        .number("buildtime", build.buildtime)
        .text("link", packagePageAddress(ct, build))
        .key("upstream");
    printUpstreamJson(build);
    line.key("archs");
    printArchsJson(build);
    line.key("warnings");
    printWarningsJson(build);
    line.key("latest_changes");
    if (build.changesRead)
        printChangelogJson(build.latestChanges);
    else
        emitJson("null");
}

} // namespace

void printLatestBuildsJson(const Request&, const LatestBuilds& list) {
    if (list.unanswered) {
        reply::fail(reply::Failure::NotFound, list.unanswered);
        return;
    }
    {
        JsonObject document;
        document.text("repository", list.ct->tag).key("builds");
        JsonArray builds;
        for (const LatestBuild& build : list.rows) {
            builds.next();
            printBuildJson(list.ct, build);
        }
    }
    emitJson("\n");
}
