// Writing one repository: the model built from its package directories, then its databases and
// spec files written and put into place together.
#pragma once

#include <optional>
#include <vector>

struct configTag;

// What a run on one repository came to.
struct RepositoryRun {
    bool written = false;
    // For an update that changed only the records of package files (records_only_update.h), the
    // builds each list holds, the source list first: the model, not built, holds none of them.
    std::optional<std::vector<long>> keptBuilds;
};

// Builds the model of `ct` from its own directories (the source list, then the architectures,
// at most `jobs` tasks at once) and writes its source package database, the binary package and
// file-list databases of each architecture and the spec files. True when everything was written
// and put into place. False when anything failed, each reason logged as an error: none of the
// repository's files is then replaced and no temporary file is left. Takes the repository's lock
// for the whole time. With `showProgress`, the progress is drawn on a terminal.
//
// With `update`, a package file that the databases recorded with the same name, size and
// modification time is not opened: its build, header and spec file are taken from the records,
// so that the result is that of a full run. Databases that cannot serve so (missing, of another
// writer, of an older layout, unreadable) give a full run, said in one warning. Where the lists
// keep every build they hold, only the records of package files change, and the model is not
// built.
RepositoryRun indexRepository(configTag* ct, int jobs, bool showProgress, bool update);
