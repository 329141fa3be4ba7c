// The texts a line of the latest builds shows in its tooltips, in the request's language: the
// package icon's (upstream comparison, builds per architecture, latest changes) and the warning
// icon's (builds not newer than upstream, ports needed). The Atom feed shows the same pieces.
#pragma once

#include <string>
#include <string_view>

#include "latest_builds.h"
#include "output.h"

// A text built by appending; what would go beyond 4095 bytes is cut off.
class Tooltip {
  public:
    template <class... Pieces> void append(const Pieces&... pieces) { (add(pieces), ...); }
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

  private:
    void add(std::string_view piece);
    void add(const char* piece) { add(std::string_view(piece ? piece : "")); }
    void add(const std::string& piece) { add(std::string_view(piece)); }
    void add(const OptionalText& piece) { add(orNull(piece)); }
    void add(output::Text<output::Context::Trusted> translation) { add(translation.text); }
    void add(int number) { add(std::string_view(std::to_string(number))); }

    std::string text_;
};

// "Updates <name>(<parent>,<version>-<release>)\n", naming the last parent carrying the package;
// nothing for a package no parent carries.
void appendUpstreamComparison(Tooltip& text, const LatestBuild& build);

// "\nPackages for: " and "<arch>(<count>) " for each architecture built here, then "\n".
void appendBuiltPackages(Tooltip& text, const LatestBuild& build);

// "\nLatest changes:", each entry as "\n<date> - <author> (<release>)\n<text>", then "\n";
// nothing when the changelog could not be read.
void appendLatestChanges(Tooltip& text, const LatestBuild& build);

// How the warnings are laid out: as the warning icon's tooltip has them (the warning of a same
// version ends without a line feed, so the next one follows on its line), or one a line.
enum class WarningLines { Tooltip, OneEach };

// For each parent in chain order a warning when the build is the same as or older than the
// parent's, then "Needs port to <arch>\n" for each architecture built upstream but not here.
void appendWarnings(Tooltip& text, const LatestBuild& build, WarningLines lines);

// The address the line's package link opens: the source package page under
// `url_search_prefix`, with the search form.
std::string packagePageAddress(const configTag* ct, const LatestBuild& build);

// The package icon's tooltip: comparison, builds, latest changes.
std::string updatesTooltip(const LatestBuild& build);
// The warning icon's tooltip; empty when there is nothing to warn about.
std::string warningTooltip(const LatestBuild& build);
