// The latest builds of one repository as records: what the "$latest$<tag>" page shows, gathered
// once from the databases and printed by each of its replies (the HTML lines with their
// tooltips, JSON, the Atom feed).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "build_marks.h"
#include "package_records.h"
#include "record_text.h"

struct configTag;
struct Request;

// The same-named source package of one parent repository (upstream).
struct UpstreamBuild {
    std::string repository; // the parent's tag
    OptionalText name;
    int epoch = 0;
    OptionalText version;
    OptionalText release;
    int order = 0; // the local build against this one: 1 newer, 0 the same, -1 older
};

// The builds of one architecture slot of the repository.
struct ArchBuilds {
    std::string arch;
    int built = 0;         // binary packages built from the source in the repository
    int builtUpstream = 0; // built from the same-named source in the parents' same slot, summed
    bool needsPort() const { return ::needsPort(built, builtUpstream); }
};

// One line of the list: a source package and what its icons tell about it.
struct LatestBuild {
    OptionalText name;
    int epoch = 0;
    OptionalText version;
    OptionalText release;
    OptionalText summary;
    OptionalText url;
    long long buildtime = 0;
    std::vector<UpstreamBuild> upstream;       // the parents carrying it, in chain order
    std::vector<ArchBuilds> archs;             // one per architecture slot of the repository
    bool changesRead = false;                  // false when the changelog could not be read
    std::vector<ChangelogEntry> latestChanges; // newest first, at most two

    bool isUpdate() const { return !upstream.empty(); }
};

// The list of one repository, newest build first, at most 100 lines; or, with `unanswered` set,
// the reason there is none.
struct LatestBuilds {
    const configTag* ct = nullptr;
    std::vector<LatestBuild> rows;
    const char* unanswered = nullptr; // a literal of one line
    const char* unknownTag = nullptr; // the tag asked for, when it names no repository
};

// The replies of the list: the HTML lines in the page frame, JSON, the Atom feed. Without a list
// the page says that the tag names no repository (and is left empty when the repository's
// database does not open); the other formats fail with 404 and the reason.
void printLatestBuildsHtml(const Request& request, const LatestBuilds& list);
void printLatestBuildsJson(const Request& request, const LatestBuilds& list);
void printLatestBuildsAtom(const Request& request, const LatestBuilds& list);
