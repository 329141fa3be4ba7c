// What goes into each kind of repository database, taken from the repository model: the rows of
// every table the pages read. Each writer fills an open DatabaseFile; the caller finishes it.
#pragma once

#include "database_file.h"
#include "update_in_place.h"

struct configTag;

// <tag>-sources.db: the source packages of ct->headersourcelist with their maintainers and
// changelog authors, changelogs, sources, patches and build requirements.
void writeSourceDatabase(DatabaseFile& file, const configTag* ct);

// <tag>-<arch>.db: the binary packages of ct->headerlist[arch] with their capabilities,
// provides, requires and obsoletes.
void writeBinaryDatabase(DatabaseFile& file, const configTag* ct, int arch);

// <tag>-<arch>-files.db: the file tree of architecture `arch` with which package ships each node,
// with what owner, group and mode.
void writeFileListDatabase(DatabaseFile& file, const configTag* ct, int arch);

// The rows of the file tree that writeFileListDatabase writes into `files` (the table with most
// of the file's rows), for an update to foresee from them whether a copy of the last file is
// worth changing. It reads the tree, which must stay until it is gone.
ForeseenTable foreseeFileTree(const configTag* ct, int arch);
