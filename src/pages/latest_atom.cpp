// The latest builds as an Atom feed (RFC 4287), newest build first: per entry the package name
// and version-release as the title, the build time as `updated`, the summary, the link to the
// package's page, and as the content the upstream comparison, the builds per architecture, the
// warnings and the latest changes. Identifiers are "urn:ovelyn:" names made of the repository,
// the package, its version-release and build time, so they stay the same from one request to
// the next.
#include <ctime>
#include <string>

#include "latest_builds.h"
#include "latest_texts.h"
#include "output.h"
#include "reply.h"
#include "tarnwick.h"

namespace {

// A time as RFC 3339 in UTC, such as "2023-11-14T22:13:20Z".
std::string rfc3339(long long seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[64] = "1970-01-01T00:00:00Z";
    if (gmtime_r(&time, &utc)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string versionRelease(const LatestBuild& build) {
    return build.version.value_or("") + "-" + build.release.value_or("");
}

// The feed's own address and that of the page it follows.
std::string latestAddress(const configTag* ct) {
    const char* prefix = ct->configdefaults->url_search_prefix;
    return std::string(prefix ? prefix : "") + "?query=%24latest%24" + linkValue(ct->tag);
}

std::string entryId(const configTag* ct, const LatestBuild& build) {
    return "urn:ovelyn:" + linkValue(ct->tag) + ":" + linkValue(orNull(build.name)) + ":" +
           linkValue(versionRelease(build)) + ":" + std::to_string(build.buildtime);
}

// The line's tooltips in one text: comparison, builds, warnings, latest changes.
std::string entryContent(const LatestBuild& build) {
    Tooltip text;
    appendUpstreamComparison(text, build);
    appendBuiltPackages(text, build);
    appendWarnings(text, build, WarningLines::OneEach);
    appendLatestChanges(text, build);
    return text.text();
}

void printFeedHead(const LatestBuilds& list) {
    const configTag* ct = list.ct;
    const char* distribution = ct->configdefaults->distribution_name;
    const std::string address = latestAddress(ct);
    emitXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n");
    emitXml("<id>urn:ovelyn:%s:latest</id>\n", xml(linkValue(ct->tag)));
    emitXml("<title type=\"text\">%s - %s :: %s</title>\n", xml(ct->tag), tr("Latest builds"),
            xml(distribution));
    emitXml("<updated>%s</updated>\n",
            xml(rfc3339(list.rows.empty() ? 0 : list.rows.front().buildtime)));
    emitXml("<author><name>%s</name></author>\n", xml(distribution));
    emitXml("<link rel=\"self\" type=\"application/atom+xml\" href=\"%s&amp;format=atom\"/>\n",
            xml(address));
    emitXml("<link rel=\"alternate\" href=\"%s\"/>\n", xml(address));
    emitXml("<generator>ovelyn</generator>\n");
}

void printEntry(const configTag* ct, const LatestBuild& build) {
    emitXml("<entry>\n<id>%s</id>\n", xml(entryId(ct, build)));
    emitXml("<title type=\"text\">%s %s</title>\n", xml(orNull(build.name)),
            xml(versionRelease(build)));
    emitXml("<updated>%s</updated>\n", xml(rfc3339(build.buildtime)));
    emitXml("<link rel=\"alternate\" href=\"%s\"/>\n", xml(packagePageAddress(ct, build)));
    emitXml("<summary type=\"text\">%s</summary>\n", xml(orNull(build.summary)));
    emitXml("<content type=\"text\">%s</content>\n</entry>\n", xml(entryContent(build)));
}

} // namespace

void printLatestBuildsAtom(const Request&, const LatestBuilds& list) {
    if (list.unanswered) {
        reply::fail(reply::Failure::NotFound, list.unanswered);
        return;
    }
    printFeedHead(list);
    for (const LatestBuild& build : list.rows)
        printEntry(list.ct, build);
    emitXml("</feed>\n");
}
