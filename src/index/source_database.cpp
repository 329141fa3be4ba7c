// The source package database of a repository.
#include <set>

#include "database_writers.h"
#include "headerlist.h"

namespace {

// The packagers row that a source package or changelog entry without a packager names, so
// that the pages, which join every source row with its maintainer, still find the package.
constexpr long NO_PACKAGER_ID = 0;

long packagerId(const Packager* packager) {
    return packager ? packager->id : NO_PACKAGER_ID;
}

void writeSources(DatabaseFile& file, const headerSourceList* list) {
    Insert sources(file, "INSERT INTO sources (id, name, epoch, version, release, summary, "
                         "description, url, license, groupdescr, size, buildtime, id_packager, "
                         "filename, sha256) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        sources.integer(pkg->id).text(pkg->name).integer(pkg->epoch).text(pkg->version);
        sources.text(pkg->release).text(pkg->summary).text(pkg->description).text(pkg->url);
        sources.text(pkg->license).text(pkg->group).integer(pkg->size).integer(pkg->buildtime);
        sources.integer(packagerId(pkg->packager)).text(pkg->filename).text(pkg->sha256).run();
    }
}

void writeTextLists(DatabaseFile& file, const headerSourceList* list) {
    Insert sourceFiles(file, "INSERT INTO sources_source (id_source, source) VALUES (?,?)");
    Insert patches(file, "INSERT INTO sources_patch (id_source, patch) VALUES (?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        for (char** source = pkg->source; source && *source; source++)
            sourceFiles.integer(pkg->id).text(*source).run();
        for (char** patch = pkg->patch; patch && *patch; patch++)
            patches.integer(pkg->id).text(*patch).run();
    }
}

void writeBuildRequirements(DatabaseFile& file, const headerSourceList* list) {
    Insert requirements(file, "INSERT INTO buildrequires (id_source, buildrequirename, "
                              "buildrequireflags, buildrequireversion) VALUES (?,?,?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next)
        for (int j = 0; j < pkg->requirecount; j++) {
            const Require* require = pkg->require[j];
            requirements.integer(pkg->id).text(require->name).integer(require->flags);
            requirements.text(require->version ? require->version : "").run();
        }
}

// The changelog entries, and the packagers they and the source packages name.
void writeChangelogsAndPackagers(DatabaseFile& file, const headerSourceList* list) {
    Insert changelog(file, "INSERT INTO changelog (id_source, id_packager, time, release, text) "
                           "VALUES (?,?,?,?,?)");
    std::set<const Packager*> named;
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        named.insert(pkg->packager);
        for (const changeLog* entry = pkg->changelog; entry; entry = entry->next) {
            named.insert(entry->pkg);
            changelog.integer(pkg->id).integer(packagerId(entry->pkg)).integer(entry->time);
            changelog.text(entry->release).text(entry->text).run();
        }
    }
    Insert packagers(file, "INSERT INTO packagers (id, name) VALUES (?,?)");
    for (const Packager* packager : named)
        packagers.integer(packagerId(packager)).text(packager ? packager->name : "").run();
}

} // namespace

void writeSourceDatabase(DatabaseFile& file, const configTag* ct) {
    writeSources(file, ct->headersourcelist);
    writeTextLists(file, ct->headersourcelist);
    writeBuildRequirements(file, ct->headersourcelist);
    writeChangelogsAndPackagers(file, ct->headersourcelist);
}
