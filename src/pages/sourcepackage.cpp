// The detail page of one source package in one repository: head, the binary packages built from
// it on each of the repository's architectures, description, download link, developer details,
// source files, patches, build requirements and changelog.
// Request keys read: "repository" (resolved by the entry), "package" and the reply mode
// ("replyplain", "replytag").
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

// Head: icon, name and summary, version, home page and size.
void printHead(const Statement& source) {
    const char* homepage = source.text(source.column("url"));
    char icon[DB_BUFFER_SIZE];
    get_favicon_from_url(homepage, icon, sizeof icon);
    sizeString strsize;
    humanSize(source.integer(source.column("size")), &strsize);
    emit("<br><br><h1><img class=\"ovelynimg16\" src=\"%s\" width=\"16\" height=\"16\">&nbsp;%s - "
         "%s</h1>%s: %s-%s<br>URL: ",
         attr(icon), html(shownValue(source.text(source.column("name")))),
         html(shownValue(source.text(source.column("summary")))), tr("Version"),
         html(shownValue(source.text(source.column("version")))),
         html(shownValue(source.text(source.column("release")))));
    printHomepage(homepage);
    emit("<br>%s: %s", tr("Size"), html(strsize));
}

// The binary packages built from source `sourceId`, per configured architecture in list order;
// an architecture whose database does not open adds nothing.
void printBuiltPackages(RequestDatabases& databases, const configTag* ct, sqlite3_int64 sourceId) {
    emit("<br>%s:", tr("Built packages"));
    for (const char* arch : ct->arch) {
        if (!arch || !*arch) break;
        OpenDatabase* dba = databases.open(binaryDatabaseName(ct, arch), nullptr);
        if (!dba) continue;
        Statement rows(dba->get(),
                       "SELECT * FROM packages WHERE id_source=" + std::to_string(sourceId));
        const int name = rows.column("name");
        while (rows.step()) {
            const char* built = rows.text(name);
            emit(" <a href=#reply onclick='ovelyn_request(\"%s\")'>%s(%s)</a>",
                 packageLink(LinkPlace::Script, ct->tag, built, arch), html(shownValue(built)),
                 html(arch));
        }
    }
}

// Writes `label` and one " <value>" per row of `column` in the rows of `sql`; the label also
// when the list is empty or its statement does not prepare.
void printTextList(sqlite3* db, output::Text<output::Context::Trusted> label,
                   const std::string& sql, const char* column) {
    emit("<br><br>%s:", label);
    Statement rows(db, sql);
    const int value = rows.column(column);
    while (rows.step())
        emit(" %s", html(shownValue(rows.text(value))));
}

void printBuildRequirements(sqlite3* db, sqlite3_int64 sourceId) {
    emit("<br><br>%s:", tr("Build requirements"));
    Statement rows(db, "SELECT * FROM buildrequires WHERE id_source=" + std::to_string(sourceId));
    const int name = rows.column("buildrequirename");
    const int flags = rows.column("buildrequireflags");
    const int version = rows.column("buildrequireversion");
    while (rows.step()) {
        emit(" ");
        printDependency(shownValue(rows.text(name)), rows.integer(flags), rows.text(version));
    }
}

// The changelog entries in the order the database returns them.
void printChangelog(sqlite3* db, sqlite3_int64 sourceId) {
    emit("<br><br>%s:<br>", tr("Changelog"));
    Statement rows(db, "SELECT * FROM changelog,packagers WHERE id_source=" +
                           std::to_string(sourceId) + " AND changelog.id_packager=packagers.id");
    const int time = rows.column("time");
    const int author = rows.column("name", "packagers");
    const int release = rows.column("release");
    const int text = rows.column("text");
    humanDate strdate;
    while (rows.step())
        emit("%s - %s (%s)<br><pre>%s</pre>", html(simpleTimeToHuman(rows.integer(time), &strdate)),
             html(shownValue(rows.text(author))), html(shownValue(rows.text(release))),
             html(shownValue(rows.text(text))));
}

} // namespace

void printSourcePackageData(const Request& request, configTag& repository) {
    const configTag* ct = &repository;
    PageFrame frame(request);
    RequestDatabases databases;
    OpenDatabase* db = databases.open(sourceDatabaseName(ct), "; aborting.");
    if (!db) return;

    Statement source(db->get(), "SELECT * FROM sources,packagers WHERE sources.name=?1 AND "
                                "sources.id_packager=packagers.id");
    source.bind(1, request.query_package);
    if (!source.step()) {
        frame.setTitle(std::string(tr("Package not found").text));
        return;
    }
    const sqlite3_int64 sourceId = source.integer(source.column("id"));
    emit("<hr><br>");
    printTagsLine(nullptr, ct->tag, source.text(source.column("groupdescr")),
                  source.text(source.column("license")));
    printHead(source);
    printBuiltPackages(databases, ct, sourceId);

    emit("<br><br><div style='text-align:justify;text-justify:inter-word;font-style:italic'>%s"
         "</div><br>",
         htmlBreaks(shownValue(source.text(source.column("description")))));
    const char* name = source.text(source.column("name"));
    printSourceDownload(ct, source.text(source.column("filename")), name,
                        source.text(source.column("version")),
                        source.text(source.column("release")));

    emit("<hr><br><b>%s:</b>", tr("Developers details"));
    emit("<br>%s: %s", tr("Maintainer"),
         html(shownValue(source.text(source.column("name", "packagers")))));
    humanDate strdate;
    emit("<br>%s: %s", tr("Build date"),
         html(simpleTimeToHuman(source.integer(source.column("buildtime")), &strdate)));

    const std::string id = std::to_string(sourceId);
    printTextList(db->get(), tr("Source files"),
                  "SELECT * FROM sources_source WHERE id_source=" + id, "source");
    printTextList(db->get(), tr("Patches"), "SELECT * FROM sources_patch WHERE id_source=" + id,
                  "patch");
    printBuildRequirements(db->get(), sourceId);
    printChangelog(db->get(), sourceId);

    frame.setTitle(std::string(shownValue(name)) + " - " +
                   std::string(shownValue(source.text(source.column("summary")))));
}
