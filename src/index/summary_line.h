// The line that sums up one repository's run on standard output, for an operator reading the
// run's mail: what was written, which files were left out and why, and the notes about the
// packages' data by kind.
#pragma once

#include <string>
#include <vector>

#include "log.h"

struct configTag;

struct RepositorySummary {
    std::string tag;
    bool written = false;
    struct Architecture {
        std::string name;
        long packages = 0;
    };
    std::vector<Architecture> architectures; // binary packages written, in configured order
    long sources = 0;
    bool keptBuilds = false; // an update that changed only the records of package files
    LogCounts counts;        // the files left out and the notes of the run
};

// What the model of `ct` holds after its run: its binary packages per architecture and its
// source packages, with `counts`.
RepositorySummary summarizeRepository(const configTag* ct, bool written, const LogCounts& counts);

// The summary of an update that kept the builds of every list: `builds` holds their numbers,
// the source list first, then each architecture of `ct`.
RepositorySummary summarizeKeptBuilds(const configTag* ct, const std::vector<long>& builds,
                                      const LogCounts& counts);

// "devel: 4,812 i586 and 4,790 x86_64 binary and 2,010 source packages written; skipped:
// 3 unreadable, 5 older builds; notes: 126 without packager"; the skipped and notes parts only
// with something in them; after "written", for an update that kept every build, " (builds
// kept: only the records of package files changed)". A repository not written: "devel: failed; its
// databases were left as they were".
std::string summaryLine(const RepositorySummary& summary);
