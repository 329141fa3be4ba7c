// The versions grid as the member "versions" of the package pages' JSON replies
// (docs/schemas/binarypackage.json, sourcepackage.json).
#include "json_members.h"
#include "versions_grid.h"

namespace {

// The mark's name; null for none.
const char* markName(GridMark mark) {
    switch (mark) {
    case GridMark::None:
        return nullptr;
    case GridMark::Newer:
        return "newer";
    case GridMark::Older:
        return "older";
    case GridMark::NeedsPort:
        return "needs_port";
    }
    return nullptr;
}

void printCellJson(JsonObject& object, const std::string& arch, const VersionCell& cell) {
    object.text("arch", arch)
        .text("package", cell.package)
        .text("version", cell.version)
        .text("release", cell.release)
        .text("mark", markName(cell.mark))
        .text("compared_with", cell.comparedWith.empty() ? nullptr : cell.comparedWith.c_str());
}

} // namespace

void printVersionsGridJson(JsonObject& page, const VersionsGrid& grid) {
    page.key("versions");
    JsonObject versions;
    versions.key("archs");
    {
        JsonArray archs;
        for (const std::string& arch : grid.archs)
            archs.text(arch);
    }
    versions.key("rows");
    JsonArray rows;
    for (const VersionRow& row : grid.rows) {
        JsonObject object = rows.object();
        object.text("repository", row.repository).key("cells");
        JsonArray cells;
        for (std::size_t column = 0; column < grid.archs.size(); ++column) {
            JsonObject cell = cells.object();
            printCellJson(cell, grid.archs[column], row.cells[column]);
        }
    }
}
