// The detail page of one binary package in one repository and architecture: head, related
// packages, description, download link, developer details, obsoletes, provides, requires, who
// requires it and who build-requires it in the selected repositories, and its file list.
// Request keys read: "repository" (resolved by the entry), "package", "arch", the reply mode
// ("replyplain", "replytag") and the selected repositories (the search flags).
#include <fstream>
#include <string>
#include <string_view>

#include "database.h"
#include "display.h"
#include "links.h"
#include "output.h"
#include "package_details.h"
#include "page_frame.h"
#include "pages.h"
#include "request.h"
#include "request_databases.h"
#include "tarnwick.h"

namespace {

// Whether a package name may name a file below the spec file directory.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Head: icon, name and summary, version, home page and size.
void printHead(const std::string& name, const std::string& summary, const char* version,
               const char* release, const char* homepage, long long size) {
    char icon[DB_BUFFER_SIZE];
    get_favicon_from_url(homepage, icon, sizeof icon);
    sizeString strsize;
    humanSize(size, &strsize);
    emit("<br><br><h1><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;%s - "
         "%s</h1>%s: %s-%s<br>URL: ",
         attr(icon), html(name), html(summary), tr("Version"), html(shownValue(version)),
         html(shownValue(release)));
    printHomepage(homepage);
    emit("<br>%s: %s", tr("Size"), html(strsize));
}

// The other packages built from the same source, as links within this architecture.
void printRelatedPackages(sqlite3* db, const configTag* ct, const char* arch,
                          sqlite3_int64 idSource, sqlite3_int64 packageId) {
    emit("<br>%s:", tr("Related packages"));
    Statement related(db, "SELECT * FROM packages WHERE id_source=" + std::to_string(idSource) +
                              " AND NOT id=" + std::to_string(packageId));
    const int name = related.column("name");
    while (related.step()) {
        const char* other = related.text(name);
        emit(" <a href=#reply onclick='ovelyn_request(\"%s\")'>%s(%s)</a>",
             packageLink(LinkPlace::Script, ct->tag, other, arch), html(shownValue(other)),
             html(arch));
    }
}

// The spec file line: a link when the repository holds "specs/<name>.spec", else plain text.
void printSpecFile(const configTag* ct, const std::string& name) {
    bool onDisk = false;
    if (isPlainFileName(name)) {
        std::ifstream specFile(std::string(ct->repository_dir) + "/specs/" + name + ".spec");
        onDisk = specFile.is_open();
    }
    if (onDisk)
        emit("<br>%s: <a href=\"%s%s/specs/%s.spec\" target=_blank>%s.spec</a>", tr("Specfile"),
             attr(ct->showfile_prefix), attr(ct->download_dir), attr(name), html(name));
    else
        emit("<br>%s: %s.spec", tr("Specfile"), html(name));
}

// One dependency list of the package: obsoletes, provides or requires.
struct DependencyList {
    const char* sqlHead; // statement text before the package id
    const char* sqlTail; // statement text after the package id
    const char* nameColumn;
    const char* nameTable; // origin table of the name column, or null
    const char* versionColumn;
    const char* flagsColumn;
};

// Writes `label` and the list's rows; nothing at all, not even the label, when it has no row.
void printDependencyList(sqlite3* db, const DependencyList& list,
                         output::Text<output::Context::Trusted> label, sqlite3_int64 packageId) {
    Statement rows(db, list.sqlHead + std::to_string(packageId) + list.sqlTail);
    const int name = rows.column(list.nameColumn, list.nameTable);
    const int version = rows.column(list.versionColumn);
    const int flags = rows.column(list.flagsColumn);
    bool first = true;
    while (rows.step()) {
        if (first) emit("<br><br>%s:", label);
        first = false;
        emit(" ");
        printDependency(shownValue(rows.text(name)), rows.integer(flags), rows.text(version));
    }
}

void printDependencyLists(sqlite3* db, sqlite3_int64 packageId) {
    static constexpr DependencyList obsoletes = {"SELECT * FROM obsoletes WHERE id_package=",
                                                 "",
                                                 "obsoletename",
                                                 nullptr,
                                                 "obsoleteversion",
                                                 "obsoleteflags"};
    static constexpr DependencyList provides = {
        "SELECT * FROM provides,provided WHERE provides.id_package=",
        " AND provided.id=provides.id_provided ORDER BY provided.name",
        "name",
        "provided",
        "provideversion",
        "provideflags"};
    static constexpr DependencyList requirements = {
        "SELECT * FROM requires,provided WHERE requires.id_package=",
        " AND provided.id=requires.id_provided ORDER BY provided.name",
        "name",
        "provided",
        "requireversion",
        "requireflags"};
    printDependencyList(db, obsoletes, tr("Obsoletes"), packageId);
    printDependencyList(db, provides, tr("Provides"), packageId);
    printDependencyList(db, requirements, tr("Requires"), packageId);
}

// "(requires <package><signs><version>)" after a requiring package's link, when the requirement
// names a version.
void printRequirement(const std::string& packageName, int flags, const char* version) {
    if (!version || !*version) return;
    emit("(%s ", tr("requires"));
    printDependency(packageName, flags, version);
    emit(")");
}

// The schemas under which the page's connection reaches one selected repository's files.
struct RepositorySchemas {
    std::string binary;  // its binary package database of the page's architecture
    std::string sources; // its source package database
};

// The statement of the packages of a selected repository that require, by name, a capability
// the package provides, each once; the package itself and any package of its name (?1) are left
// out. Columns: requiring, flags, version.
std::string requiringPackagesSql(const RepositorySchemas& r, sqlite3_int64 packageId) {
    const std::string binary = r.binary + ".";
    return "SELECT P.name AS requiring, Q.requireflags AS flags, Q.requireversion AS version FROM " +
           binary + "packages AS P, " + binary + "requires AS Q, " + binary +
           "provided AS V, main.provides AS S, main.provided AS U WHERE S.id_package=" +
           std::to_string(packageId) +
           " AND U.id=S.id_provided AND P.id=Q.id_package AND Q.id_provided=V.id"
           " AND V.name=U.name AND P.name<>?1 GROUP BY P.name ORDER BY P.name";
}

// The statement of the source packages of a selected repository that build-require a capability
// the package provides, once per capability. Columns as above.
std::string buildRequiringSourcesSql(const RepositorySchemas& r, sqlite3_int64 packageId) {
    const std::string sources = r.sources + ".";
    return "SELECT O.name AS requiring, B.buildrequireflags AS flags, B.buildrequireversion AS "
           "version FROM " +
           sources + "sources AS O, " + sources +
           "buildrequires AS B, main.provides AS S, main.provided AS U WHERE S.id_package=" +
           std::to_string(packageId) +
           " AND U.id=S.id_provided AND O.id=B.id_source AND B.buildrequirename=U.name"
           " ORDER BY O.name";
}

// One list of the packages of another repository that depend on this one.
struct RequiredInList {
    std::string (*sql)(const RepositorySchemas& r, sqlite3_int64 packageId);
    output::Text<output::Context::Trusted> (*label)(); // before the repository's tag and "by"
    bool sources; // the rows are source packages (links without an architecture)
};

constexpr RequiredInList REQUIRED_IN = {requiringPackagesSql, [] { return tr("Required in"); },
                                        false};
constexpr RequiredInList BUILD_REQUIRED_IN = {buildRequiringSourcesSql,
                                              [] { return tr("Build required in"); }, true};

// Writes the label and the list's rows, each a link to the depending package with the
// requirement; nothing at all when the list has no row.
void printRequiredIn(sqlite3* db, const RequiredInList& list, const configTag* r,
                     const RepositorySchemas& schemas, const char* arch, sqlite3_int64 packageId,
                     const std::string& packageName) {
    Statement rows(db, list.sql(schemas, packageId));
    rows.bind(1, packageName);
    const int name = rows.column("requiring");
    const int flags = rows.column("flags");
    const int version = rows.column("version");
    bool first = true;
    while (rows.step()) {
        if (first) emit("<br><br>%s %s %s:", list.label(), html(r->tag), tr("by"));
        first = false;
        const char* requiring = rows.text(name);
        emit(" <a href='javascript:ovelyn_request(\"%s\")'>%s</a>",
             list.sources ? sourcePackageLink(LinkPlace::Script, r->tag, requiring)
                          : packageLink(LinkPlace::Script, r->tag, requiring, arch),
             html(shownValue(requiring)));
        printRequirement(packageName, rows.integer(flags), rows.text(version));
    }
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

// Prints `list` for each selected repository, in list order. A repository whose binary package
// database of `arch` does not attach adds nothing.
void printRequiredInSelected(const Request& request, OpenDatabase& db, const char* arch,
                             const RequiredInList& list, sqlite3_int64 packageId,
                             const std::string& packageName) {
    for (configTag* r : request.query_repositories) {
        const RepositoryFiles files(db, r, arch);
        if (!files.schemas().binary.empty())
            printRequiredIn(db.get(), list, r, files.schemas(), arch, packageId, packageName);
    }
}

// The files the package ships, with owner, group, permissions and full path; left out without a
// message when the file-list database does not open.
void printFilesList(RequestDatabases& databases, const configTag* ct, const char* arch,
                    const std::string& packageName) {
    OpenDatabase* dbf = databases.open(fileListDatabaseName(ct, arch), nullptr);
    if (!dbf) return;
    emit("<br><br>%s:<br><table>", tr("Files list"));
    {
        Statement rows(dbf->get(), "SELECT * FROM packages_files_rel,fileusers,filegroups "
                                   "WHERE packages_files_rel.name=?1 "
                                   "AND packages_files_rel.id_user=fileusers.id "
                                   "AND packages_files_rel.id_group=filegroups.id");
        rows.bind(1, packageName);
        const int user = rows.column("name", "fileusers");
        const int group = rows.column("name", "filegroups");
        const int flags = rows.column("flags");
        const int file = rows.column("id_file");
        char permissions[DB_BUFFER_SIZE];
        char path[DB_BUFFER_SIZE];
        FilePathResolver paths(dbf->get());
        while (rows.step()) {
            const char* fullPath = paths.resolve(rows.integer(file), path);
            emit("<tr><td style=\"font-family:courier\">%s</td><td style=\"font-family:courier\">%s"
                 "</td><td style=\"font-family:courier\">%s</td><td>%s</td></tr>",
                 html(shownValue(rows.text(user))), html(shownValue(rows.text(group))),
                 html(expandFileFlags(rows.integer(flags), permissions)),
                 html(shownValue(fullPath)));
        }
    }
    emit("</table>");
}

// What the sections after the package's own statement need of it.
struct PackageKey {
    sqlite3_int64 id = 0;
    std::string name;
    std::string summary;
};

enum class Outcome { Printed, NotFound, Failed };

// The sections read from the package's row and its source package's row: head to developer
// details, then the dependency lists. Fills `key` when the package is printed; Failed (after a
// diagnostic) when its source package database does not open or cannot be read.
Outcome printPackageSections(const Request& request, configTag* ct, OpenDatabase& page,
                             const char* arch, PackageKey& key) {
    sqlite3* db = page.get();
    Statement package(db, "SELECT * FROM packages WHERE name=?1");
    package.bind(1, request.query_package);
    if (!package.step()) return Outcome::NotFound;
    key.id = package.integer(package.column("id"));
    const sqlite3_int64 idSource = package.integer(package.column("id_source"));
    key.name = shownValue(package.text(package.column("name")));
    key.summary = shownValue(package.text(package.column("summary")));

    // The source package database is the first file attached to the page's connection, whose
    // own file has no tables of that name: the statement's plain table names find it.
    const std::string sourceFile = sourceDatabaseName(ct);
    if (page.attach(sourceFile, sourceAlias(ct), true).empty()) {
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s; aborting.\n",
                     sourceFile.c_str());
        return Outcome::Failed;
    }
    const std::string sourceSql =
        "SELECT * FROM sources,packagers WHERE sources.id=" + std::to_string(idSource) +
        " AND sources.id_packager=packagers.id";
    Statement source(db, sourceSql);
    if (!source) {
        std::fprintf(stderr, "ERROR: unable to prepare statement for %s; aborting.\n",
                     sourceSql.c_str());
        return Outcome::Failed;
    }
    const bool haveSource = source.step();
    auto sourceText = [&](const char* column, const char* table = nullptr) {
        return haveSource ? source.text(source.column(column, table)) : nullptr;
    };

    emit("<hr><br>");
    printTagsLine(arch, ct->tag, package.text(package.column("groupdescr")), sourceText("license"));
    const char* version = package.text(package.column("version"));
    const char* release = package.text(package.column("release"));
    printHead(key.name, key.summary, version, release, sourceText("url"),
              package.integer(package.column("size")));
    printRelatedPackages(db, ct, arch, idSource, key.id);

    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s"
         "</div><br>",
         htmlBreaks(shownValue(package.text(package.column("description")))));
    printBinaryDownload(ct, arch, package.text(package.column("filename")), key.name.c_str(),
                        version, release);

    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    emit("<br>%s:", tr("Source package"));
    if (const char* sourceName = sourceText("name"))
        emit(" <a href=#reply onclick='ovelyn_request(\"%s\")'>%s</a>",
             sourcePackageLink(LinkPlace::Script, ct->tag, sourceName), html(sourceName));
    else
        emit(" %s", html(shownValue(nullptr)));
    printSpecFile(ct, key.name);
    emit("<br>%s: %s", tr("Maintainer"), html(shownValue(sourceText("name", "packagers"))));
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"),
         html(haveSource ? simpleTimeToHuman(source.integer(source.column("buildtime")), &strdate)
                         : shownValue(nullptr)));

    printDependencyLists(db, key.id);
    return Outcome::Printed;
}

} // namespace

void printPackageData(const Request& request, configTag& repository) {
    configTag* ct = &repository;
    const char* arch = request.query_arch;
    if (!hasArchitecture(ct, arch)) {
        std::fprintf(stderr, "ERROR: unable to open sqlite3 db %s\n",
                     binaryDatabaseName(ct, arch ? arch : "").c_str());
        return;
    }
    RequestDatabases databases;
    OpenDatabase* db = databases.open(binaryDatabaseName(ct, arch));
    if (!db) return;
    PageFrame frame(request);

    PackageKey key;
    switch (printPackageSections(request, ct, *db, arch, key)) {
    case Outcome::Failed:
        return;
    case Outcome::NotFound:
        frame.setTitle(std::string(tr("Package not found").text));
        return;
    case Outcome::Printed:
        break;
    }
    // The package's statements ended with printPackageSections: the cross-repository sections
    // attach databases to `db` (and may detach some), and a DETACH fails with "database is
    // locked" while a statement of the connection is still running.
    printRequiredInSelected(request, *db, arch, REQUIRED_IN, key.id, key.name);
    printRequiredInSelected(request, *db, arch, BUILD_REQUIRED_IN, key.id, key.name);

    printFilesList(databases, ct, arch, key.name);
    frame.setTitle(key.name + " - " + key.summary);
}
