// Descriptive values of a source package header.
#include <string>

#include <rpm/rpmtag.h>

#include "headerlist.h"
#include "log.h"
#include "package_identity.h"
#include "rpmfunctions.h"

namespace {

// A single string, or the entries of a string array joined with single blanks (as RPM 4.18
// stores the architecture limits); null when the tag holds neither.
char* headerGetJoinedStringEntry(Header h, int tag) {
    // A tag stored as a string array gives null here even with one entry, because
    // headerGetStringEntry goes by the type, so it falls through to the array path below.
    if (char* single = headerGetStringEntry(h, tag)) return single;
    int count = 0;
    char** entries = headerGetStringArrayEntry(h, tag, &count);
    if (!entries) return nullptr;
    std::string joined;
    // The blank goes before every entry but the first: "i586" and "x86_64" become "i586 x86_64".
    for (int i = 0; i < count; i++)
        joined += (i ? " " : "") + std::string(entries[i]);
    freeargv(entries);
    return xstrdup(joined.c_str());
}

} // namespace

// Runs readPackageIdentity first because the notes below print hl->name, which nothing else here
// sets. Absent tags leave null fields and the result is still 0.
int getPackageInfoIntoHeaderSourceList(Header h, headerSourceList* hl) {
    readPackageIdentity(h, hl);
    hl->buildarchs = headerGetJoinedStringEntry(h, RPMTAG_BUILDARCHS);
    hl->excludearch = headerGetJoinedStringEntry(h, RPMTAG_EXCLUDEARCH);
    if (hl->buildarchs) lognote(LogNote::BuildArchs, "buildarchs: %s %s", hl->name, hl->buildarchs);
    if (hl->excludearch)
        lognote(LogNote::ExcludeArch, "excludearch: %s %s", hl->name, hl->excludearch);
    hl->description = headerGetStringEntry(h, RPMTAG_DESCRIPTION);

    if (char* packager = headerGetStringEntry(h, RPMTAG_PACKAGER)) {
        hl->packager = getPackagerByName(packager, 1);
        if (!hl->packager)
            lognote(LogNote::UnusablePackager, "cannot create '%s' packager for package %s.",
                    packager, hl->name);
        // Released only after the note above, which still prints the text.
        std::free(packager);
    } else {
        lognote(LogNote::WithoutPackager, "missing packager definition in package %s.", hl->name);
    }

    hl->group = headerGetStringEntry(h, RPMTAG_GROUP);
    hl->license = headerGetStringEntry(h, RPMTAG_LICENSE);
    hl->url = headerGetStringEntry(h, RPMTAG_URL);
    if (!hl->url) lognote(LogNote::WithoutUrl, "missing URL definition for package %s.", hl->name);
    // A missing build time is stored as -1, which compareSourceHeaderBuildDate sorts after later
    // times.
    hl->buildtime = static_cast<long>(headerGetUIntEntry(h, RPMTAG_BUILDTIME));
    // Both calls need somewhere to write a length, but it is not kept: the arrays end with null.
    int count = 0;
    hl->source = headerGetStringArrayEntry(h, RPMTAG_SOURCE, &count);
    hl->patch = headerGetStringArrayEntry(h, RPMTAG_PATCH, &count);
    hl->size = readPackageSize(h);
    return 0;
}
