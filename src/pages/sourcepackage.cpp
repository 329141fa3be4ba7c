// The detail page of one source package in one repository: head, the binary packages built from
// it on each of the repository's architectures, the versions grid, description, download link,
// developer details, source files, patches, build requirements (each with its provider in the
// repository or its parents, on the repository's first architecture) and changelog.
// This file gathers the sections (package_records.h); source_html.cpp prints them as the page,
// source_json.cpp as JSON ("format=json").
// Request keys read: "repository" (resolved by the entry), "package", the reply mode
// ("replyplain", "replytag") and "format".
#include <algorithm>
#include <string>
#include <vector>

#include "database.h"
#include "dependency_providers.h"
#include "package_records.h"
#include "page_files.h"
#include "pages.h"
#include "repository_chain.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"
#include "versions_grid.h"

namespace {

// The binary packages built from source `sourceId`, per configured architecture in list order;
// an architecture whose database does not open adds nothing.
void readBuiltPackages(RequestDatabases& databases, const configTag* ct, sqlite3_int64 sourceId,
                       SourcePackageDetails& package) {
    for (const char* arch : ct->arch) {
        if (!arch || !*arch) break;
        OpenDatabase* dba = databases.open(binaryDatabaseName(ct, arch), nullptr);
        if (!dba) continue;
        Statement rows(dba->get(), "SELECT * FROM packages WHERE id_source=?1");
        rows.bindInteger(1, sourceId);
        const int name = rows.column("name");
        while (rows.stepShowingValues())
            package.built.push_back({optionalText(rows.text(name)), arch});
    }
}

// The values of `column` in the rows of `sql` for source `sourceId` (parameter ?1); none when
// the statement does not prepare.
std::vector<OptionalText> readTextList(sqlite3* db, const char* sql, sqlite3_int64 sourceId,
                                       const char* column) {
    std::vector<OptionalText> values;
    Statement rows(db, sql);
    rows.bindInteger(1, sourceId);
    const int value = rows.column(column);
    while (rows.stepShowingValues())
        values.push_back(optionalText(rows.text(value)));
    return values;
}

std::vector<Requirement> readBuildRequirements(sqlite3* db, sqlite3_int64 sourceId) {
    std::vector<Requirement> requirements;
    Statement rows(db, "SELECT * FROM buildrequires WHERE id_source=?1");
    rows.bindInteger(1, sourceId);
    const int name = rows.column("buildrequirename");
    const int flags = rows.column("buildrequireflags");
    const int version = rows.column("buildrequireversion");
    while (rows.stepShowingValues())
        requirements.push_back(
            {{optionalText(rows.text(name)), static_cast<int>(rows.integer(flags)),
              optionalText(rows.text(version))},
             std::nullopt});
    return requirements;
}

// The changelog entries in the order the database returns them.
std::vector<ChangelogEntry> readChangelog(sqlite3* db, sqlite3_int64 sourceId) {
    std::vector<ChangelogEntry> entries;
    Statement rows(db, "SELECT * FROM changelog,packagers WHERE id_source=?1"
                       " AND changelog.id_packager=packagers.id");
    rows.bindInteger(1, sourceId);
    const int time = rows.column("time");
    const int author = rows.column("name", "packagers");
    const int release = rows.column("release");
    const int text = rows.column("text");
    while (rows.stepShowingValues())
        entries.push_back({rows.integer(time), optionalText(rows.text(author)),
                           optionalText(rows.text(release)), optionalText(rows.text(text))});
    return entries;
}

// The names of the binary packages built from the source, each once; the source's own name when
// none is built: what the versions grid looks for in each repository.
std::vector<std::string> builtNames(const SourcePackageDetails& package) {
    std::vector<std::string> names;
    for (const BuiltPackage& built : package.built)
        if (built.name && std::find(names.begin(), names.end(), *built.name) == names.end())
            names.push_back(*built.name);
    if (names.empty() && package.head.name) names.push_back(*package.head.name);
    return names;
}

} // namespace

// The page's sections, in the order the page shows them.
SourcePackagePage gatherSourcePackage(const Request& request, configTag& repository) {
    const configTag* ct = &repository;
    SourcePackagePage page;
    page.outcome = PageOutcome::Failed;
    RequestDatabases databases;
    OpenDatabase* db = databases.open(sourceDatabaseName(ct), "; aborting.");
    if (!db) return page;

    Statement source(db->get(), "SELECT * FROM sources,packagers WHERE sources.name=?1 AND "
                                "sources.id_packager=packagers.id");
    source.bind(1, request.query_package);
    if (!source.step()) {
        page.outcome = PageOutcome::NotFound;
        return page;
    }
    auto sourceText = [&](const char* column, const char* table = nullptr) {
        return optionalText(source.text(source.column(column, table)));
    };
    const sqlite3_int64 sourceId = source.integer(source.column("id"));
    SourcePackageDetails& package = page.package;
    package.ct = ct;
    package.head = {sourceText("name"),       sourceText("summary"),
                    sourceText("version"),    sourceText("release"),
                    sourceText("groupdescr"), sourceText("license"),
                    sourceText("url"),        source.integer(source.column("size"))};
    readBuiltPackages(databases, ct, sourceId, package);
    package.description = sourceText("description");
    package.fileName = sourceText("filename");
    package.sha256 = sourceText("sha256", "sources");
    package.maintainer = sourceText("name", "packagers");
    package.buildtime = source.integer(source.column("buildtime"));

    package.sourceFiles = readTextList(db->get(), "SELECT * FROM sources_source WHERE id_source=?1",
                                       sourceId, "source");
    package.patches = readTextList(db->get(), "SELECT * FROM sources_patch WHERE id_source=?1",
                                   sourceId, "patch");
    package.buildRequirements = readBuildRequirements(db->get(), sourceId);
    package.changelog = readChangelog(db->get(), sourceId);
    // Build requirements are looked up on the repository's first architecture.
    PageFiles files(databases, db, PageFiles::Failures::Silent);
    if (archCount(ct) > 0) findProviders(files, ct, ct->arch[0], package.buildRequirements);
    package.versions = gatherVersionsGrid(files, ct, builtNames(package));
    package.versions.sourcePackage = package.head.name;
    page.outcome = PageOutcome::Found;
    return page;
}
