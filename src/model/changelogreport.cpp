// Changelog reports: the entries of a repository's own source packages since a date, as plain
// text or HTML, and the changelog of one package; and the filtered variable names of the
// dependency tables.
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>

#include "display.h"
#include "escape.h"
#include "headerlist.h"

namespace {

// Walks the process-wide changelog chain once and writes the entries that are recent enough and
// belong to the given repository's own source packages. Plain text starts with a table of packager
// totals and then prints one block per entry; HTML groups entries under date headings and escapes
// names and texts before output. Both forms share the packager name fallback and the date
// formatting. The chain, the packager list and the source list must be filled before a report is
// asked for.
constexpr const char* NONAME = "(noname)";

// The name to show for a packager: "(noname)" when it or its name is absent or empty.
const char* packagerName(const Packager* packager) {
    // Returns the NONAME pointer itself, not a copy, because appendHtmlPackager recognises the
    // fallback by address.
    return packager && packager->name && *packager->name ? packager->name : NONAME;
}

// Null gives an empty string, so an entry whose release was never set can be passed directly.
std::string htmlText(const char* text) {
    std::string out;
    escape::appendHtml(out, text ? text : "");
    return out;
}

// `since` only goes into the heading; the counts are printed as already stored in the packager
// records, so they must be computed beforehand.
void printPackagersSummary(FILE* fout, const char* since) {
    std::fprintf(fout, "\nPackagers statistics (changelog since %s):\n\n", since);
    std::fprintf(fout, "Summary (name, packages, updates)\n");
    std::fprintf(fout, "---------------------------------\n");
    for (const Packager* packager = firstPackager(); packager; packager = packager->next)
        std::fprintf(fout, "%s  %d, %d\n", packagerName(packager), packager->packages_count,
                     packager->changes_count);
    // No newline ends the underline because printPlainEntry starts with one.
    std::fprintf(fout, "\nDetails\n-------");
}

void printPlainEntry(FILE* fout, const headerSourceList* source, const changeLog* entry) {
    humanDate date;
    std::fprintf(fout, "\n[%s %s] ", source->name, entry->release ? entry->release : "");
    std::fprintf(fout, "%s %s\n%s\n", changeLogTimeStr(date, entry), packagerName(entry->pkg),
                 entry->text ? entry->text : "");
}

// The packager of an HTML entry: a maintainer who has packages links to its page.
void appendHtmlPackager(std::string& out, const configTag* ct, const Packager* packager) {
    const char* name = packagerName(packager);
    // Compares addresses, not text. This also catches a null packager, so the dereference below is
    // reached only with a real record.
    if (name == NONAME) {
        out += NONAME;
        return;
    }
    if ((packager->role & PACKAGER_ROLE_MAINTAINER) && packager->packages_count) {
        const char* prefix = ct->configdefaults->url_prefix;
        out += "<a href=\"";
        out += prefix ? prefix : "";
        out += "tag=";
        out += ct->tag;
        out += "&amp;maintainer=" + htmlText(name) + "\">" + htmlText(name) + "</a>";
        return;
    }
    out += htmlText(name);
}

void printHtmlEntry(FILE* fout, const configTag* ct, const headerSourceList* source,
                    const changeLog* entry) {
    const char* prefix = ct->configdefaults->url_prefix;
    const std::string name = htmlText(source->name);
    std::string out = "<p><a href=\"";
    out += prefix ? prefix : "";
    out += "tag=";
    out += ct->tag;
    out += "&amp;pkg=" + name + ".source\">" + name + "</a> " + htmlText(entry->release) + " - ";
    appendHtmlPackager(out, ct, entry->pkg);
    out += "<br>";
    escape::appendHtmlWithBreaks(out, entry->text ? entry->text : "");
    out += "<br>\n";
    std::fputs(out.c_str(), fout);
}

// The repository's own source packages: those of its list, and the ones they replaced, at its
// own chain level. (The changelog chain holds the packages of every repository built.)
std::unordered_set<const headerSourceList*> ownSourcePackages(const configTag* ct) {
    // Keyed by record address, the same pointer a chain link keeps in `source`, so packages of
    // equal name from different levels stay distinct. The inner loop follows `old` past records of
    // other levels: with repository_level 1, a level 2 package that replaced a level 1 package
    // adds only the latter.
    std::unordered_set<const headerSourceList*> own;
    for (const headerSourceList* pkg = ct->headersourcelist; pkg; pkg = pkg->next)
        for (const headerSourceList* level = pkg; level; level = level->old)
            if (level->altrepository == ct->repository_level) own.insert(level);
    return own;
}

} // namespace

// `buf` must have room for a whole humanDate, since it is cast to one.
char* changeLogTimeStr(char* buf, const changeLog* changelog) {
    return simpleTimeToHuman(changelog->time, reinterpret_cast<humanDate*>(buf));
}

int printChangelogSince(FILE* fout, configTag* ct, struct tm* sincetime, int html) {
    // mktime takes the fields as local time and may normalise the caller's struct in place.
    const long since = static_cast<long>(std::mktime(sincetime));
    humanDate sinceText;
    simpleTimeToHuman(since, &sinceText);
    if (!html) printPackagersSummary(fout, sinceText);

    const auto own = ownSourcePackages(ct);
    bool headingWritten = false;
    long headingTime = 0;
    for (const changeLogFull* link = firstchangelogfull; link; link = link->next) {
        const changeLog* entry = link->changelog;
        // An entry dated exactly `since` is kept.
        if (entry->time < since || !own.count(link->source)) continue;
        if (!html) {
            printPlainEntry(fout, link->source, entry);
            continue;
        }
        // Equal times are adjacent in the chain, so comparing with the last heading is enough:
        // times 300, 300, 200 give two headings, with a rule before the second. The flag is needed
        // because an undated entry has time 0, which is also the initial headingTime.
        if (!headingWritten || entry->time != headingTime) {
            humanDate date;
            std::fprintf(fout, "%s<p><h2>%s</h2>", headingWritten ? "<hr>" : "",
                         changeLogTimeStr(date, entry));
            headingWritten = true;
            headingTime = entry->time;
        }
        printHtmlEntry(fout, ct, link->source, entry);
    }
    std::fprintf(fout, "\n");
    return 0;
}

int printChangelog(const changeLog* changelog) {
    std::printf("Changelog:\n");
    // Follows the package's own list in header order, not the time-sorted chain; a null list
    // prints just the title.
    for (const changeLog* entry = changelog; entry; entry = entry->next) {
        humanDate date;
        std::printf("%s - %s\n%s\n", changeLogTimeStr(date, entry), packagerName(entry->pkg),
                    entry->text ? entry->text : "");
    }
    return 0;
}

// Turns "perl(A::B)" into "perl[A__B]". `st` must not be null.
void fprintf_depstable_filtered_var(FILE* f, const char* st) {
    for (const char* c = st; *c; c++) {
        switch (*c) {
        case ')':
            std::fputc(']', f);
            break;
        case ':':
            std::fputc('_', f);
            break;
        case '(':
            std::fputc('[', f);
            break;
        default:
            std::fputc(*c, f);
        }
    }
}
