// The folders and database files of one repository.
#include "repository_files.h"

#include "database.h"
#include "headerlist.h"

std::string listDirectoryOf(const configTag* ct, int arch) {
    if (arch < 0) return ct->repository_source_dir;
    // No slash is put after repository_dir, so it must end in one: "/r/" and "x86_64" give
    // "/r/RPMS.x86_64/".
    return std::string(ct->repository_dir) + "RPMS." + ct->arch[arch] + "/";
}

std::vector<RepositoryDatabase> repositoryDatabases(const configTag* ct) {
    std::vector<RepositoryDatabase> databases = {{sourceDatabaseName(ct), "sources", -1}};
    // Stops at the first null or empty name, so the architectures must fill the slots from 0
    // without a gap. Two of them give five databases: one source, two binary, two file-list.
    for (int arch = 0; arch < ARCHS_PER_REPOSITORY && ct->arch[arch] && *ct->arch[arch]; arch++) {
        databases.push_back({binaryDatabaseName(ct, ct->arch[arch]), "binary", arch});
        databases.push_back({fileListDatabaseName(ct, ct->arch[arch]), "files", NO_LIST});
    }
    return databases;
}

std::vector<std::string> repositoryDatabaseFiles(const configTag* ct) {
    std::vector<std::string> files;
    for (const RepositoryDatabase& database : repositoryDatabases(ct))
        files.push_back(database.path);
    return files;
}
