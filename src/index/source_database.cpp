// The source package database of a repository.
#include <set>

#include "database_writers.h"
#include "headerlist.h"
#include "source_numbers.h"

namespace {

// Writes one row per source package, in list order. The id is the one SourceNumbers gives, not the
// model's own, and the id_source columns of the other tables repeat it.
void writeSources(DatabaseFile& file, const headerSourceList* list, const SourceNumbers& number) {
    Insert sources(file, "INSERT INTO sources (id, name, epoch, version, release, summary, "
                         "description, url, license, groupdescr, size, buildtime, id_packager, "
                         "filename, sha256) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        // The values are given strictly in the order of the fifteen columns named in the
        // statement, so a new column needs its place in the column list, its "?" and its call here
        // at the same position.
        sources.integer(number.of(pkg)).text(pkg->name).integer(pkg->epoch).text(pkg->version);
        sources.text(pkg->release).text(pkg->summary).text(pkg->description).text(pkg->url);
        sources.text(pkg->license).text(pkg->group).integer(pkg->size).integer(pkg->buildtime);
        sources.integer(number.of(pkg->packager)).text(pkg->filename).text(pkg->sha256).run();
    }
}

// Both lists are arrays of strings closed by a null pointer. The array itself may be null too,
// which gives the package no rows.
void writeTextLists(DatabaseFile& file, const headerSourceList* list, const SourceNumbers& number) {
    Insert sourceFiles(file, "INSERT INTO sources_source (id_source, source) VALUES (?,?)");
    Insert patches(file, "INSERT INTO sources_patch (id_source, patch) VALUES (?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        for (char** source = pkg->source; source && *source; source++)
            sourceFiles.integer(number.of(pkg)).text(*source).run();
        for (char** patch = pkg->patch; patch && *patch; patch++)
            patches.integer(number.of(pkg)).text(*patch).run();
    }
}

// Unlike the text lists, the requirements are counted by requirecount and have no closing null. A
// negative or zero count writes nothing.
void writeBuildRequirements(DatabaseFile& file, const headerSourceList* list,
                            const SourceNumbers& number) {
    Insert requirements(file, "INSERT INTO buildrequires (id_source, buildrequirename, "
                              "buildrequireflags, buildrequireversion) VALUES (?,?,?,?)");
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next)
        for (int j = 0; j < pkg->requirecount; j++) {
            const Require* require = pkg->require[j];
            requirements.integer(number.of(pkg)).text(require->name).integer(require->flags);
            // A requirement without a version is stored with an empty text, so that its row still
            // has all four values.
            requirements.text(require->version ? require->version : "").run();
        }
}

// The changelog entries, and the packagers they and the source packages name. A source package
// or entry without a packager names the row of none (number 0), so that the pages, which join
// every source row with its maintainer, still find the package.
void writeChangelogsAndPackagers(DatabaseFile& file, const headerSourceList* list,
                                 const SourceNumbers& number) {
    Insert changelog(file, "INSERT INTO changelog (id_source, id_packager, time, release, text) "
                           "VALUES (?,?,?,?,?)");
    // Gathers each packager once, however many packages and entries name it. The null pointer is a
    // member like the others and becomes the row with number 0 and an empty name.
    std::set<const Packager*> named;
    for (const headerSourceList* pkg = list; pkg; pkg = pkg->next) {
        named.insert(pkg->packager);
        for (const changeLog* entry = pkg->changelog; entry; entry = entry->next) {
            named.insert(entry->pkg);
            changelog.integer(number.of(pkg)).integer(number.of(entry->pkg)).integer(entry->time);
            changelog.text(entry->release).text(entry->text).run();
        }
    }
    Insert packagers(file, "INSERT INTO packagers (id, name) VALUES (?,?)");
    // The set is ordered by address, so the rows go in without a meaningful order; their order is
    // carried by the id alone.
    for (const Packager* packager : named)
        packagers.integer(number.of(packager)).text(packager ? packager->name : "").run();
}

} // namespace

// One numbering serves all the tables, which is what makes id_source and id_packager match the ids
// of the rows they point to. An empty source list leaves the tables without rows, the packager row
// 0 included.
void writeSourceDatabase(DatabaseFile& file, const configTag* ct) {
    const SourceNumbers number(ct->headersourcelist);
    writeSources(file, ct->headersourcelist, number);
    writeTextLists(file, ct->headersourcelist, number);
    writeBuildRequirements(file, ct->headersourcelist, number);
    writeChangelogsAndPackagers(file, ct->headersourcelist, number);
}
