// The update of a repository whose lists keep every build they hold: each build they would read
// is the one the databases hold, from a file that is unchanged or was written again with the
// same bytes. Only the records of package files then change (files touched, builds added that
// lose to the ones held, files of builds not held removed): every database is a copy of the
// last one with those rows changed and a new stamp, without the model being built.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kept_header.h"
#include "newest_builds.h"
#include "update_records.h"

struct configTag;
class Replacement;

// What changes in the records of one list's directory.
struct RecordsChange {
    int arch = -1; // the architecture slot; -1: the source list
    std::string dir;
    std::vector<std::string> gone;       // entry names whose rows go (removed or changed)
    std::vector<ListedPackageFile> came; // the rows that come, new or changed files
    std::list<PreviousRecords::RecordedFile> images; // read of the held builds among them
    std::map<std::string, KeptHeader> headers;       // of those builds, from `images`
    std::map<std::string, const std::string*> specs; // of the source builds held among them
    long builds = 0;                                 // the builds the list holds
};

struct RecordsOnlyPlan {
    std::vector<RecordsChange> lists; // the source list, then each architecture
};

// The plan of `ct`'s update when its lists keep their builds (listing their directories and
// reading only the files that changed, the others taken from `previous`); otherwise nothing, with
// `why` saying what changes a build ("the build of F changes", ...).
std::optional<RecordsOnlyPlan> planRecordsOnly(const configTag* ct, const PreviousRecords& previous,
                                               std::string& why);

// Writes each database of `ct` as a copy of the last one changed by `plan`, stamped with a new
// generation, at most `jobs` at once, and queues it in `databases`. False with the first reason
// in `error`; the temporary files written are then removed with `databases`.
bool writeRecordsOnly(const configTag* ct, const RecordsOnlyPlan& plan, int jobs,
                      Replacement& databases, std::string& error);
