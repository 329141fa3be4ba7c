// The latest builds as HTML lines in the page frame: the package icon with its tooltip, the
// build date, the site's favicon, the package link and, when there is something to warn about,
// the warning icon; the title names the list. A tag that names no repository gets a sentence
// saying so, with the way back to the search form.
#include <ctime>

#include "database.h"
#include "display.h"
#include "latest_builds.h"
#include "latest_texts.h"
#include "links.h"
#include "output.h"
#include "page_frame.h"
#include "tarnwick.h"

namespace {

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

void printPackageIcon(const configDefaults* defaults, const LatestBuild& build) {
    if (build.isUpdate())
        emit("<img class=\"ovelynimg14\" src=\"%s/pkgup.png\" title=\"%s\" width=\"14\" "
             "height=\"14\">&nbsp;",
             attr(defaults->url_dir), attr(updatesTooltip(build)));
    else
        emit("<img class=\"ovelynimg14\" src=\"%s/pkg.png\" width=\"14\" height=\"14\">&nbsp;",
             attr(defaults->url_dir));
}

// Month and day for builds of this year, with the year before them for older ones.
void printBuildDate(const LatestBuild& build, std::time_t yearStart) {
    humanDate strdate;
    simpleTimeToTemplate(build.buildtime, build.buildtime < yearStart ? "%Y/%m/%d" : "%m/%d",
                         &strdate);
    char favicon[DB_BUFFER_SIZE];
    get_favicon_from_url(orNull(build.url), favicon, sizeof favicon);
    emit("%s <img class=\"ovelynimg12\" src=\"%s\" width=\"12\" height=\"12\">&nbsp;",
         html(strdate), attr(favicon));
}

void printPackageLink(const configTag* ct, const LatestBuild& build) {
    emit("<b><a %s title=\"%s\">%s</a></b> %s-%s",
         sourcePackageTarget(LinkStyle::Window, ct->tag, orNull(build.name)),
         attr(orNull(build.summary)), html(orNull(build.name)), html(orNull(build.version)),
         html(orNull(build.release)));
}

void printWarningIcon(const configDefaults* defaults, const LatestBuild& build) {
    const std::string warning = warningTooltip(build);
    if (warning.empty()) return;
    emit("<img class=\"ovelynimg14\" src=\"%s/warning-icon.png\" title=\"%s\" width=\"14\" "
         "height=\"14\">",
         attr(defaults->url_dir), attr(warning));
}

} // namespace

void printLatestBuildsHtml(const Request& request, const LatestBuilds& list) {
    if (list.unknownTag) {
        PageFrame frame(request);
        frame.setTitle(std::string(tr("Latest builds").text));
        printNotFound(tr("Unknown repository"), list.unknownTag,
                      searchFormTarget(LinkStyle::OnClick), tr("Back to the search form"));
        return;
    }
    if (list.unanswered) return;
    const std::time_t yearStart = startOfYear();
    const configDefaults* defaults = list.ct->configdefaults;
    PageFrame frame(request);
    for (const LatestBuild& build : list.rows) {
        printPackageIcon(defaults, build);
        printBuildDate(build, yearStart);
        printPackageLink(list.ct, build);
        printWarningIcon(defaults, build);
        emit("<br>");
    }
    frame.setTitle(std::string(tr("Latest builds").text));
}
