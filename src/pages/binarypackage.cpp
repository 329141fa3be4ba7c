// The detail page of one binary package in one repository and architecture: head, related
// packages, the versions grid, description, download link, developer details, obsoletes,
// provides, requires (each with its provider in the repository or its parents), who requires it
// and who build-requires it in the selected repositories, and its file list.
// This file gathers the sections (package_records.h); binary_html.cpp prints them as the page,
// binary_json.cpp as JSON ("format=json").
// Request keys read: "repository" (resolved by the entry), "package", "arch", the reply mode
// ("replyplain", "replytag"), "format" and the selected repositories (the search flags).
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "dependency_providers.h"
#include "package_details.h"
#include "package_records.h"
#include "page_files.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"
#include "versions_grid.h"

namespace {

// Whether a package name may name a file below the spec file directory.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// The other packages built from the same source, within this architecture.
void readRelatedPackages(sqlite3* db, const char* arch, sqlite3_int64 idSource,
                         sqlite3_int64 packageId, BinaryPackageDetails& package) {
    Statement related(db, "SELECT * FROM packages WHERE id_source=?1 AND NOT id=?2");
    related.bindInteger(1, idSource);
    related.bindInteger(2, packageId);
    const int name = related.column("name");
    while (related.stepShowingValues())
        package.related.push_back({optionalText(related.text(name)), arch});
}

// Whether the repository holds "specs/<name>.spec".
bool specFileOnDisk(const configTag* ct, const std::string& name) {
    if (!isPlainFileName(name)) return false;
    std::ifstream specFile(std::string(ct->repository_dir) + "/specs/" + name + ".spec");
    return specFile.is_open();
}

// One dependency list of the package: obsoletes, provides or requires.
struct DependencyList {
    const char* sql; // the package id is parameter ?1
    const char* nameColumn;
    const char* nameTable; // origin table of the name column, or null
    const char* versionColumn;
    const char* flagsColumn;
};

std::vector<Dependency> readDependencyList(sqlite3* db, const DependencyList& list,
                                           sqlite3_int64 packageId) {
    Statement rows(db, list.sql);
    rows.bindInteger(1, packageId);
    const int name = rows.column(list.nameColumn, list.nameTable);
    const int version = rows.column(list.versionColumn);
    const int flags = rows.column(list.flagsColumn);
    std::vector<Dependency> dependencies;
    while (rows.stepShowingValues())
        dependencies.push_back({optionalText(rows.text(name)),
                                static_cast<int>(rows.integer(flags)),
                                optionalText(rows.text(version))});
    return dependencies;
}

void readDependencyLists(sqlite3* db, sqlite3_int64 packageId, BinaryPackageDetails& package) {
    static constexpr DependencyList obsoletes = {"SELECT * FROM obsoletes WHERE id_package=?1",
                                                 "obsoletename", nullptr, "obsoleteversion",
                                                 "obsoleteflags"};
    static constexpr DependencyList provides = {
        "SELECT * FROM provides,provided WHERE provides.id_package=?1"
        " AND provided.id=provides.id_provided ORDER BY provided.name",
        "name", "provided", "provideversion", "provideflags"};
    static constexpr DependencyList requirements = {
        "SELECT * FROM requires,provided WHERE requires.id_package=?1"
        " AND provided.id=requires.id_provided ORDER BY provided.name",
        "name", "provided", "requireversion", "requireflags"};
    package.obsoletes = readDependencyList(db, obsoletes, packageId);
    package.provides = readDependencyList(db, provides, packageId);
    for (Dependency& requirement : readDependencyList(db, requirements, packageId))
        package.requirements.push_back({std::move(requirement), std::nullopt});
}

// The schemas under which the page's connection reaches one selected repository's files.
struct RepositorySchemas {
    std::string binary;  // its binary package database of the page's architecture
    std::string sources; // its source package database
};

// The statement of the packages of a selected repository that require, by name, a capability
// the package provides, each once; the package itself and any package of its name (?1) are left
// out; the package's id is ?2. Columns: requiring, flags, version.
std::string requiringPackagesSql(const RepositorySchemas& r) {
    const std::string binary = r.binary + ".";
    return "SELECT P.name AS requiring, Q.requireflags AS flags, Q.requireversion AS version FROM " +
           binary + "packages AS P, " + binary + "requires AS Q, " + binary +
           "provided AS V, main.provides AS S, main.provided AS U WHERE S.id_package=?2"
           " AND U.id=S.id_provided AND P.id=Q.id_package AND Q.id_provided=V.id"
           " AND V.name=U.name AND P.name<>?1 GROUP BY P.name ORDER BY P.name";
}

// The statement of the source packages of a selected repository that build-require a capability
// the package provides, once per capability. Columns as above.
std::string buildRequiringSourcesSql(const RepositorySchemas& r) {
    const std::string sources = r.sources + ".";
    return "SELECT O.name AS requiring, B.buildrequireflags AS flags, B.buildrequireversion AS "
           "version FROM " +
           sources + "sources AS O, " + sources +
           "buildrequires AS B, main.provides AS S, main.provided AS U WHERE S.id_package=?2"
           " AND U.id=S.id_provided AND O.id=B.id_source AND B.buildrequirename=U.name"
           " ORDER BY O.name";
}

using RequiringSql = std::string (*)(const RepositorySchemas& r);

// The packages of a selected repository that depend on this one; nothing when there are none.
void readRequiredIn(sqlite3* db, RequiringSql sql, const configTag* r,
                    const RepositorySchemas& schemas, sqlite3_int64 packageId,
                    const std::string& packageName, std::vector<RequiredIn>& lists) {
    Statement rows(db, sql(schemas));
    rows.bind(1, packageName);
    rows.bindInteger(2, packageId);
    const int name = rows.column("requiring");
    const int flags = rows.column("flags");
    const int version = rows.column("version");
    RequiredIn list{r->tag, {}};
    while (rows.step())
        list.packages.push_back({optionalText(rows.text(name)),
                                 static_cast<int>(rows.integer(flags)),
                                 optionalText(rows.text(version))});
    if (!list.packages.empty()) lists.push_back(std::move(list));
}

// A selected repository's files on the page's connection for one pass: kept attached for the
// rest of the request while the library's limit leaves room for them beside those kept before
// (and for the two of a repository beyond it), else attached for this pass only. A file already
// reachable (the page's own, or one kept) is not attached again.
class RepositoryFiles {
  public:
    RepositoryFiles(OpenDatabase& db, configTag* r, const char* arch)
        : db_(db), r_(r), arch_(arch),
          passOnly_(!(db.knows(binaryDatabaseName(r, arch)) && db.knows(sourceDatabaseName(r))) &&
                    !db.hasRoomFor(4)) {
        if (passOnly_) {
            attachRepositoryDatabases(r, db.get(), arch, 1);
            const std::string binarySchema = std::string(r->tag) + "_" + arch;
            if (sqlite3_db_filename(db.get(), binarySchema.c_str()))
                schemas_ = {binaryAlias(r, arch), sourceAlias(r)};
        } else {
            schemas_.binary = db.attach(binaryDatabaseName(r, arch), binaryAlias(r, arch));
            schemas_.sources = db.attach(sourceDatabaseName(r), sourceAlias(r));
        }
    }
    ~RepositoryFiles() {
        if (passOnly_) detachRepositoryDatabases(r_, db_.get(), arch_, 1);
    }
    RepositoryFiles(const RepositoryFiles&) = delete;
    RepositoryFiles& operator=(const RepositoryFiles&) = delete;

    // Empty schemas for a repository whose binary package database did not attach.
    const RepositorySchemas& schemas() const { return schemas_; }

  private:
    OpenDatabase& db_;
    configTag* r_;
    const char* arch_;
    bool passOnly_;
    RepositorySchemas schemas_;
};

// Reads with `sql` for each selected repository, in list order. A repository whose binary
// package database of `arch` does not attach adds nothing.
void readRequiredInSelected(const Request& request, OpenDatabase& db, const char* arch,
                            RequiringSql sql, sqlite3_int64 packageId,
                            const std::string& packageName, std::vector<RequiredIn>& lists) {
    for (configTag* r : request.query_repositories) {
        const RepositoryFiles files(db, r, arch);
        if (!files.schemas().binary.empty())
            readRequiredIn(db.get(), sql, r, files.schemas(), packageId, packageName, lists);
    }
}

// The files the package ships, with owner, group, mode and full path; none when the file-list
// database does not open.
std::optional<std::vector<PackageFile>> readFilesList(RequestDatabases& databases,
                                                      const configTag* ct, const char* arch,
                                                      const std::string& packageName) {
    OpenDatabase* dbf = databases.open(fileListDatabaseName(ct, arch), nullptr);
    if (!dbf) return std::nullopt;
    std::vector<PackageFile> files;
    Statement rows(dbf->get(), "SELECT * FROM packages_files_rel,fileusers,filegroups "
                               "WHERE packages_files_rel.name=?1 "
                               "AND packages_files_rel.id_user=fileusers.id "
                               "AND packages_files_rel.id_group=filegroups.id");
    rows.bind(1, packageName);
    const int user = rows.column("name", "fileusers");
    const int group = rows.column("name", "filegroups");
    const int flags = rows.column("flags");
    const int file = rows.column("id_file");
    char path[DB_BUFFER_SIZE];
    FilePathResolver paths(dbf->get());
    while (rows.step())
        files.push_back({optionalText(rows.text(user)), optionalText(rows.text(group)),
                         rows.integer(flags),
                         optionalText(paths.resolve(rows.integer(file), path))});
    return files;
}

// What the sections after the package's own statement need of it.
struct PackageKey {
    sqlite3_int64 id = 0;
    std::string name;
};

// The sections read from the package's row and its source package's row: head to developer
// details, then the dependency lists. Fills `key` when the package is found; Failed (after a
// diagnostic) when its source package database does not open or cannot be read.
PageOutcome readPackageSections(const Request& request, const configTag* ct, OpenDatabase& page,
                                const char* arch, BinaryPackageDetails& package, PackageKey& key) {
    sqlite3* db = page.get();
    Statement row(db, "SELECT * FROM packages WHERE name=?1");
    row.bind(1, request.query_package);
    if (!row.step()) return PageOutcome::NotFound;
    key.id = row.integer(row.column("id"));
    const sqlite3_int64 idSource = row.integer(row.column("id_source"));
    key.name = shownValue(row.text(row.column("name")));

    // The source package database is the first file attached to the page's connection, whose
    // own file has no tables of that name: the statement's plain table names find it.
    const std::string sourceFile = sourceDatabaseName(ct);
    if (page.attach(sourceFile, sourceAlias(ct), true).empty()) {
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s; aborting.\n",
                     sourceFile.c_str());
        return PageOutcome::Failed;
    }
    Statement source(db, "SELECT * FROM sources,packagers WHERE sources.id=?1 AND "
                         "sources.id_packager=packagers.id");
    if (!source) {
        std::fprintf(stderr,
                     "ERROR: unable to prepare statement for SELECT * FROM sources,packagers "
                     "WHERE sources.id=%lld AND sources.id_packager=packagers.id; aborting.\n",
                     static_cast<long long>(idSource));
        return PageOutcome::Failed;
    }
    source.bindInteger(1, idSource);
    const bool haveSource = source.stepShowingValues();
    auto sourceText = [&](const char* column, const char* table = nullptr) {
        return optionalText(haveSource ? source.text(source.column(column, table)) : nullptr);
    };
    auto packageText = [&](const char* column) {
        return optionalText(row.text(row.column(column)));
    };

    package.head = {packageText("name"),    packageText("summary"),         packageText("version"),
                    packageText("release"), packageText("groupdescr"),      sourceText("license"),
                    sourceText("url"),      row.integer(row.column("size"))};
    readRelatedPackages(db, arch, idSource, key.id, package);
    package.description = packageText("description");
    package.fileName = packageText("filename");
    package.sha256 = packageText("sha256");

    package.sourceName = sourceText("name");
    package.specFileOnDisk = specFileOnDisk(ct, key.name);
    package.maintainer = sourceText("name", "packagers");
    if (haveSource) package.buildtime = source.integer(source.column("buildtime"));

    readDependencyLists(db, key.id, package);
    return PageOutcome::Found;
}

} // namespace

// The page's sections, in the order the page shows them.
BinaryPackagePage gatherBinaryPackage(const Request& request, configTag& repository) {
    configTag* ct = &repository;
    BinaryPackagePage page;
    const char* arch = request.query_arch;
    if (!hasArchitecture(ct, arch)) {
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s\n",
                     binaryDatabaseName(ct, arch ? arch : "").c_str());
        return page;
    }
    RequestDatabases databases;
    OpenDatabase* db = databases.open(binaryDatabaseName(ct, arch));
    if (!db) return page;
    BinaryPackageDetails& package = page.package;
    package.ct = ct;
    package.arch = arch;

    PackageKey key;
    page.outcome = readPackageSections(request, ct, *db, arch, package, key);
    if (page.outcome != PageOutcome::Found) return page;
    // The package's statements ended with readPackageSections: the cross-repository sections
    // attach databases to `db` (and may detach some), and a DETACH fails with "database is
    // locked" while a statement of the connection is still running.
    readRequiredInSelected(request, *db, arch, requiringPackagesSql, key.id, key.name,
                           package.requiredIn);
    readRequiredInSelected(request, *db, arch, buildRequiringSourcesSql, key.id, key.name,
                           package.buildRequiredIn);

    package.files = readFilesList(databases, ct, arch, key.name);
    // The sections that follow read the repositories' files where they can, without a word for
    // those that are missing.
    PageFiles files(databases, db, PageFiles::Failures::Silent);
    findProviders(files, ct, arch, package.requirements);
    package.versions = gatherVersionsGrid(files, ct, {key.name});
    return page;
}
