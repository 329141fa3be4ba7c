// The folders a run on one repository reads and the database files it writes.
#pragma once

#include <string>
#include <vector>

struct configTag;

// The folder list `arch` of `ct` is built from (-1: the source list): the repository's own, not
// a parent's.
std::string listDirectoryOf(const configTag* ct, int arch);

// No list: a file-list database records no package files.
inline constexpr int NO_LIST = -2;

// One database file of a repository: its path, its schema section, and the list whose package
// files its table package_files records (an architecture slot, -1 for the source list, NO_LIST).
struct RepositoryDatabase {
    std::string path;
    const char* kind;
    int list;
};

// The database files of `ct`: the source database, then each architecture's binary and
// file-list databases.
std::vector<RepositoryDatabase> repositoryDatabases(const configTag* ct);
// Their paths alone.
std::vector<std::string> repositoryDatabaseFiles(const configTag* ct);
