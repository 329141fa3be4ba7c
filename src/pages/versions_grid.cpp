// Gathers the versions grid: one statement per binary package database of the repositories,
// then the marks of each cell against the builds of its row's parents.
#include "versions_grid.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "build_marks.h"
#include "database.h"
#include "page_files.h"
#include "repository_chain.h"
#include "tarnwick.h"

namespace {

using Slot = std::pair<const configTag*, std::string>; // a repository and an architecture

// What the databases hold: the builds found, and the slots whose database opened.
struct Builds {
    std::map<Slot, VersionCell> found;
    std::set<Slot> read;
};

// The first of `names` (in their order) that the database holds; nothing when none is or the
// database cannot be reached.
void readBuild(PageFiles& files, const configTag* r, const char* arch,
               const std::vector<std::string>& names, Builds& builds) {
    Statement& rows = files.statement(
        binaryDatabaseName(r, arch), binaryAlias(r, arch), [](const std::string& schema) {
            return "SELECT name, version, release FROM " + schema + ".packages WHERE name=?1";
        });
    if (!rows) return;
    builds.read.insert({r, arch});
    for (const std::string& name : names) {
        rows.reset();
        rows.bind(1, name);
        if (!rows.step()) continue;
        VersionCell& cell = builds.found[{r, arch}];
        cell.package = optionalText(rows.text(0));
        cell.version = optionalText(rows.text(1));
        cell.release = optionalText(rows.text(2));
        rows.reset();
        return;
    }
}

bool carries(const Builds& builds, const configTag* r) {
    return std::any_of(builds.found.begin(), builds.found.end(),
                       [r](const auto& build) { return build.first.first == r; });
}

const VersionCell* buildOf(const Builds& builds, const configTag* r, const std::string& arch) {
    const auto found = builds.found.find({r, arch});
    return found == builds.found.end() ? nullptr : &found->second;
}

// The cell of `r` and `arch` with its marks: a build against the nearest parent that has one
// on the architecture; an empty cell whose database was read needs a port when a parent builds
// the package there (one whose database did not open says nothing). The binary package table holds
// no epoch: builds compare by version and release.
VersionCell cellOf(const Builds& builds, const configTag* r, const std::string& arch) {
    const VersionCell* own = buildOf(builds, r, arch);
    VersionCell cell = own ? *own : VersionCell{};
    const std::vector<const configTag*> parents = parentsOf(r);
    int builtUpstream = 0;
    const VersionCell* nearest = nullptr;
    for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent)
        if (const VersionCell* upstream = buildOf(builds, *parent, arch)) {
            ++builtUpstream;
            if (!nearest) {
                nearest = upstream;
                cell.comparedWith = (*parent)->tag;
            }
        }
    if (!own) {
        cell.comparedWith.clear();
        if (builds.read.contains({r, arch}) && needsPort(0, builtUpstream))
            cell.mark = GridMark::NeedsPort;
        return cell;
    }
    if (!nearest) return cell;
    const int order = compareWithUpstream({0, orNull(cell.version), orNull(cell.release)},
                                          {0, orNull(nearest->version), orNull(nearest->release)});
    cell.mark = order > 0 ? GridMark::Newer : order < 0 ? GridMark::Older : GridMark::None;
    if (cell.mark == GridMark::None) cell.comparedWith.clear();
    return cell;
}

} // namespace

VersionsGrid gatherVersionsGrid(PageFiles& files, const configTag* ct,
                                const std::vector<std::string>& names) {
    const std::vector<const configTag*> order = ownParentsThenRest(ct);
    Builds builds;
    for (const configTag* r : order)
        for (int slot = 0; slot < archCount(r); ++slot)
            readBuild(files, r, r->arch[slot], names, builds);

    VersionsGrid grid;
    std::vector<const configTag*> shown;
    for (const configTag* r : order) {
        if (r != ct && !carries(builds, r)) continue;
        shown.push_back(r);
        for (int slot = 0; slot < archCount(r); ++slot)
            if (std::find(grid.archs.begin(), grid.archs.end(), r->arch[slot]) == grid.archs.end())
                grid.archs.push_back(r->arch[slot]);
    }
    for (const configTag* r : shown) {
        VersionRow row{r->tag, {}};
        for (const std::string& arch : grid.archs)
            row.cells.push_back(cellOf(builds, r, arch));
        grid.rows.push_back(std::move(row));
    }
    return grid;
}
