// Reading a source package's changelog, and the process-wide chain of every changelog entry
// read, newest first.
#include <cstdint>
#include <cstring>
#include <string>

#include <rpm/rpmtag.h>

#include "headerlist.h"
#include "model_records.h"
#include "rpmfunctions.h"

changeLogFull* firstchangelogfull = nullptr;

namespace {

constexpr std::size_t PACKAGER_NAME_MAX = 254;

// The packager part of a changelog name line: at most 254 characters, cut after the first ">".
std::string packagerPart(const char* line) {
    std::string name(line, strnlen(line, PACKAGER_NAME_MAX));
    const std::size_t close = name.find('>');
    if (close != std::string::npos) name.resize(close + 1);
    return name;
}

// The version-release word of a name line: the word after its last blank, when that blank
// stands after the address that ends the packager name (or the line has no address); empty when
// the line has no blank. Null when nothing follows the address, as in "Automated script (run
// by Some One <some@example.org>)".
char* releasePart(const char* line) {
    const char* close = std::strchr(line, '>');
    const char* blank = std::strrchr(line, ' ');
    if (close && (!blank || blank < close)) return nullptr;
    return xstrdup(blank ? blank + 1 : "");
}

// Links `link` into the chain before the first link whose entry is not newer: of entries with
// the same time, the one linked last comes first.
void linkIntoChain(changeLogFull* link) {
    changeLogFull** place = &firstchangelogfull;
    while (*place && (*place)->changelog->time > link->changelog->time)
        place = &(*place)->next;
    link->next = *place;
    *place = link;
}

} // namespace

changeLog* getPackageChangelog(Header h, headerSourceList* headersource) {
    int timecount = 0, namecount = 0, count = 0;
    uint_32* times = headerGetUInt32ArrayEntry(h, RPMTAG_CHANGELOGTIME, &timecount);
    char** names = headerGetStringArrayEntry(h, RPMTAG_CHANGELOGNAME, &namecount);
    char** texts = headerGetStringArrayEntry(h, RPMTAG_CHANGELOGTEXT, &count);
    headersource->changelog = nullptr;

    changeLog* last = nullptr;
    for (int i = 0; i < count; i++) {
        auto* entry = newRecord<changeLog>();
        auto* link = newRecord<changeLogFull>();
        if (!entry || !link) break;
        entry->time = times && i < timecount ? times[i] : 0;
        if (names && i < namecount) {
            entry->pkg = getPackagerByName(packagerPart(names[i]).c_str(), 1);
            entry->release = releasePart(names[i]);
        }
        entry->text = texts[i]; // the texts now belong to the entries
        if (last)
            last->next = entry;
        else
            headersource->changelog = entry;
        last = entry;
        link->source = headersource;
        link->changelog = entry;
        linkIntoChain(link);
    }
    std::free(times);
    freeargv(names);
    std::free(texts);
    return headersource->changelog;
}
