// Telling the database files of two runs of the writer apart within one request.
#include "generations.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "database.h"
#include "tarnwick.h"

namespace {

// The first stamped file of a repository that the request reached.
struct FirstStamped {
    int generation;
    std::string file;
};

// By repository, named by its source package database.
std::map<std::string, FirstStamped> firstStamped;
bool mixed = false;

bool isFileOf(const configTag* ct, const std::string& file) {
    if (!file.starts_with(std::string(ct->repository_dir) + ct->tag)) return false;
    if (file == sourceDatabaseName(ct)) return true;
    for (const char* arch : ct->arch) {
        if (!arch || !*arch) break;
        if (file == binaryDatabaseName(ct, arch) || file == fileListDatabaseName(ct, arch))
            return true;
    }
    return false;
}

// The repository whose database `file` is, by the name of its source package database.
std::optional<std::string> repositoryOf(const std::string& file) {
    for (const configTag* ct = firstconfigtag; ct; ct = ct->next)
        if (isFileOf(ct, file)) return sourceDatabaseName(ct);
    return std::nullopt;
}

} // namespace

int generationOf(sqlite3* db, const char* schema) {
    const std::uint32_t id = headerFieldOf(db, schema, GENERATION_FIELD);
    return isWrittenWhole(id) ? static_cast<int>(id & GENERATION_BITS) : 0;
}

bool reachInOneGeneration(const std::string& file, const std::function<std::optional<int>()>& open,
                          const std::function<void()>& drop) {
    std::optional<int> generation = open();
    if (!generation) return false;
    if (*generation == 0) return true;
    const std::optional<std::string> repository = repositoryOf(file);
    if (!repository) return true;
    const auto first = firstStamped.try_emplace(*repository, FirstStamped{*generation, file}).first;
    const int expected = first->second.generation;
    if (*generation == expected) return true;
    std::fprintf(stderr,
                 "ERROR: database files of two runs of the writer: %s of generation %d, %s of "
                 "generation %d; not reading the latter\n",
                 first->second.file.c_str(), expected, file.c_str(), *generation);
    drop();
    mixed = true;
    noteUnreadableFile(file);
    return false;
}

bool metMixedGenerations() {
    return mixed;
}

void forgetGenerations() {
    firstStamped.clear();
    mixed = false;
}
