// The versions grid of the package pages: where the package is built, one row per repository
// that carries it (the page's own first, then its parents, then the rest in configuration
// order), one column per architecture, each cell the build found there with the marks it carries
// beside its parents' builds. Read from the binary package databases alone, each once.
#pragma once

#include <string>
#include <vector>

#include "record_text.h"

class JsonObject;
struct configTag;
class PageFiles;

enum class GridMark { None, Newer, Older, NeedsPort };

// One architecture of one repository: the build found there, or an empty cell (which may still
// say that a port is needed).
struct VersionCell {
    OptionalText package; // the binary package found; absent for an empty cell
    OptionalText version;
    OptionalText release;
    GridMark mark = GridMark::None;
    std::string comparedWith; // the parent a Newer or Older build was compared with

    bool found() const { return package.has_value(); }
};

struct VersionRow {
    std::string repository;
    std::vector<VersionCell> cells; // one per column of the grid
};

struct VersionsGrid {
    std::vector<std::string> archs; // the columns: every architecture of the rows, first seen first
    std::vector<VersionRow> rows;
    // On the source package page the cells link to this source package's page of their row's
    // repository; absent on the binary package page, where they link to the build found.
    OptionalText sourcePackage;
};

// The grid of the page of repository `ct` for the binary packages named `names` (a cell shows
// the first of them its database holds). The page's own repository always has a row; another
// one only when it carries the package. A database that cannot be reached (`files` passes over
// it in silence) leaves its cell empty.
VersionsGrid gatherVersionsGrid(PageFiles& files, const configTag* ct,
                                const std::vector<std::string>& names);

// The grid as a table of the page; nothing for a grid without a row.
void printVersionsGridHtml(const VersionsGrid& grid);

// The member "versions": {"archs": [...], "rows": [{"repository", "cells": [...]}]}.
void printVersionsGridJson(JsonObject& page, const VersionsGrid& grid);
