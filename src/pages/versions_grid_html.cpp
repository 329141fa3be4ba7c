// The versions grid as a table of the package pages: a column per architecture, a row per
// repository, each build linked to its page with its marks in small type below it.
#include <string>

#include "links.h"
#include "output.h"
#include "package_details.h"
#include "versions_grid.h"

namespace {

// The page a cell links to: the source package's page of the row's repository on the source
// package page, else the binary package page of the build found.
output::Escaped cellTarget(const VersionsGrid& grid, const std::string& repository,
                           const std::string& arch, const VersionCell& cell) {
    if (grid.sourcePackage)
        return sourcePackageTarget(LinkStyle::OnClick, repository.c_str(),
                                   grid.sourcePackage->c_str());
    return packageTarget(LinkStyle::OnClick, repository.c_str(), orNull(cell.package),
                         arch.c_str());
}

void printMark(const VersionCell& cell) {
    switch (cell.mark) {
    case GridMark::None:
        return;
    case GridMark::Newer:
        emit("<br><small>%s %s</small>", tr("newer than"), html(cell.comparedWith));
        return;
    case GridMark::Older:
        emit("<br><small>%s %s</small>", tr("older than"), html(cell.comparedWith));
        return;
    case GridMark::NeedsPort:
        emit("<small>%s</small>", tr("needs port"));
        return;
    }
}

void printCell(const VersionsGrid& grid, const std::string& repository, const std::string& arch,
               const VersionCell& cell) {
    emit("<td>");
    if (cell.found())
        emit("<a %s>%s-%s</a>", cellTarget(grid, repository, arch, cell),
             html(shownValue(cell.version)), html(shownValue(cell.release)));
    printMark(cell);
    emit("</td>");
}

} // namespace

void printVersionsGridHtml(const VersionsGrid& grid) {
    if (grid.rows.empty()) return;
    emit("<br><table class=\"ovelynversions\"><caption>%s</caption><tr><th scope=\"col\">%s</th>",
         tr("Versions"), tr("Repository"));
    for (const std::string& arch : grid.archs)
        emit("<th scope=\"col\">%s</th>", html(arch));
    emit("</tr>");
    for (const VersionRow& row : grid.rows) {
        emit("<tr><th scope=\"row\">%s</th>", html(row.repository));
        for (std::size_t column = 0; column < grid.archs.size(); ++column)
            printCell(grid, row.repository, grid.archs[column], row.cells[column]);
        emit("</tr>");
    }
    emit("</table>");
}
