// The package pages of a repository, for its sitemap.
#include "sitemap.h"

#include "database.h"
#include "request_databases.h"
#include "tarnwick.h"

namespace {

// Appends the name of every row of `sql` on `db`, with `arch`.
void readNames(OpenDatabase* db, const char* sql, const char* arch, RepositoryPages& repository) {
    if (!db) return;
    Statement rows(db->get(), sql);
    const int name = rows.column("name");
    while (rows.step())
        if (const char* text = rows.text(name)) repository.pages.push_back({text, arch});
}

} // namespace

RepositoryPages gatherRepositoryPages(const Request&, configTag& ct) {
    RepositoryPages repository;
    repository.ct = &ct;
    RequestDatabases databases;
    readNames(databases.open(sourceDatabaseName(&ct), nullptr),
              "SELECT * FROM sources ORDER BY name", "", repository);
    for (const char* arch : ct.arch) {
        if (!arch || !*arch) break;
        readNames(databases.open(binaryDatabaseName(&ct, arch), nullptr),
                  "SELECT * FROM packages ORDER BY name", arch, repository);
    }
    return repository;
}
