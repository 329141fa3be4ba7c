// The tooltip texts of the latest builds.
#include "latest_texts.h"

#include "display.h"
#include "links.h"
#include "tarnwick.h"

namespace {

// Counted in bytes over the whole tooltip, not per piece: with 4090 bytes already held, a ten-byte
// piece adds only its first five.
constexpr std::size_t TOOLTIP_MAX = 4095; // bytes of a tooltip text

} // namespace

void Tooltip::add(std::string_view piece) {
    if (text_.size() < TOOLTIP_MAX) text_.append(piece.substr(0, TOOLTIP_MAX - text_.size()));
}

void appendUpstreamComparison(Tooltip& text, const LatestBuild& build) {
    if (!build.isUpdate()) return;
    // back() relies on the isUpdate() check above, since an empty vector has no last element. The
    // parent's order is not consulted, so a build older than this parent's gets the line too.
    const UpstreamBuild& named = build.upstream.back();
    text.append(tr("Updates"), " ", named.name, "(", named.repository, ",", named.version, "-",
                named.release, ")\n");
}

void appendBuiltPackages(Tooltip& text, const LatestBuild& build) {
    text.append("\n", tr("Packages for"), ": ");
    for (const ArchBuilds& arch : build.archs)
        if (arch.built > 0) text.append(arch.arch, "(", arch.built, ") ");
    text.append("\n");
}

void appendLatestChanges(Tooltip& text, const LatestBuild& build) {
    if (!build.changesRead) return;
    text.append("\n", tr("Latest changes:"));
    humanDate strdate;
    for (const ChangelogEntry& entry : build.latestChanges)
        text.append("\n", simpleTimeToHuman(entry.time, &strdate), " - ", entry.author, " (",
                    entry.release, ")\n", entry.text);
    text.append("\n");
}

void appendWarnings(Tooltip& text, const LatestBuild& build, WarningLines lines) {
    for (const UpstreamBuild& upstream : build.upstream) {
        // A positive order, meaning a build newer than the parent's, matches neither branch and
        // adds no warning.
        if (upstream.order == 0)
            text.append(tr("Has same version as upstream package in"), " ", upstream.repository,
                        lines == WarningLines::OneEach ? "\n" : "");
        else if (upstream.order < 0)
            text.append(tr("Has older version than upstream package in"), " ", upstream.repository,
                        " (", build.epoch, ":", build.version, "-", build.release,
                        " <= ", upstream.epoch, ":", upstream.version, "-", upstream.release,
                        ")\n");
    }
    // With 4 packages built upstream and 0 here the line is written; a single package built here
    // is enough to leave it out.
    for (const ArchBuilds& arch : build.archs)
        if (arch.needsPort()) text.append(tr("Needs port to"), " ", arch.arch, "\n");
}

std::string updatesTooltip(const LatestBuild& build) {
    Tooltip text;
    appendUpstreamComparison(text, build);
    appendBuiltPackages(text, build);
    // Comes last, so a tooltip that reaches the limit loses changelog text before the lines above.
    appendLatestChanges(text, build);
    return text.text();
}

std::string warningTooltip(const LatestBuild& build) {
    Tooltip text;
    // appendWarnings writes no heading of its own, so without warnings the text stays empty and
    // printWarningIcon draws no icon.
    appendWarnings(text, build, WarningLines::Tooltip);
    return text.text();
}

std::string packagePageAddress(const configTag* ct, const LatestBuild& build) {
    const char* prefix = ct->configdefaults->url_search_prefix;
    // The result is not escaped for markup: the Atom feed passes it through xml(), the JSON reply
    // through json().
    return std::string(prefix ? prefix : "") + "?" +
           sourcePackageRequest(ct->tag, orNull(build.name)) + "&searchbox=true";
}
