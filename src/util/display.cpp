// Display formatting helpers: dependency signs, tag boxes, permission strings, dates, sizes,
// HTML-escaped copies and favicon addresses.
#include "display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "build_settings.h"
#include "output.h"

// The signs go out as entities (they look the same): a raw "<" would make the version that
// follows it, text from a database, the start of an element.
std::string rpmFlagsSigns(int flags) {
    std::string signs;
    if (flags & RPMSENSE_LESS_BIT) signs += '<';
    if (flags & RPMSENSE_GREATER_BIT) signs += '>';
    if (flags & RPMSENSE_EQUAL_BIT) signs += '=';
    return signs;
}

void printRPMFlags(int flags) {
    emit("%s", html(rpmFlagsSigns(flags)));
}

void printTagsLine(const char* arch, const char* tag, const char* group, const char* license) {
    if (arch)
        emit("<div style='display:inline;color:white;background-color:green'> %s </div>&nbsp;",
             html(arch));
    else
        emit("<div style='display:inline;color:white;background-color:red'> %s </div>&nbsp;",
             tr("Source"));
    emit("<div style='display:inline;color:black;background-color:yellow'> %s </div>&nbsp;"
         "<div style='display:inline;color:black;background-color:lightblue'>&nbsp%s&nbsp;</div>"
         "&nbsp;<div style='display:inline;color:black;background-color:orange'>&nbsp%s&nbsp;"
         "</div>",
         html(tag), html(group), html(license));
}

char* expandFileFlags(long flags, char* buffer) {
    const long special = flags >> 9;
    const long type = flags >> 12;
    std::memset(buffer, '-', 10);
    buffer[10] = '\0';

    if (special & 0x1)
        buffer[9] = 't';
    else if (flags & 0x1)
        buffer[9] = 'x';
    if (flags & 0x2) buffer[8] = 'w';
    if (flags & 0x4) buffer[7] = 'r';

    if (special & 0x2)
        buffer[6] = 's';
    else if (flags & 0x8)
        buffer[6] = 'x';
    if (flags & 0x10) buffer[5] = 'w';
    if (flags & 0x20) buffer[4] = 'r';

    if (special & 0x4)
        buffer[3] = 's';
    else if (flags & 0x40)
        buffer[3] = 'x';
    if (flags & 0x80) buffer[2] = 'w';
    if (flags & 0x100) buffer[1] = 'r';

    if (type & 0x4)
        buffer[0] = 'd';
    else if (type & 0x2)
        buffer[0] = 'l';
    else if (type != 8)
        buffer[0] = static_cast<char>('0' + type);
    return buffer;
}

char* simpleTimeToTemplate(long calendartime, const char* tmpl, humanDate* strdate) {
    char* text = *strdate;
    const std::time_t when = calendartime;
    std::tm broken{};
    // An unconvertible time, or a date that needs more than 15 characters, leaves the empty text.
    if (!localtime_r(&when, &broken) || std::strftime(text, sizeof(humanDate), tmpl, &broken) == 0)
        text[0] = '\0';
    return text;
}

// Where the locale's weekday and month names make the date too long (French:
// "mar. déc. 22 2026"), its numeric date ("22/12/2026") stands in for the empty text.
char* simpleTimeToHuman(long calendartime, humanDate* strdate) {
    if (*simpleTimeToTemplate(calendartime, "%a %h %d %Y", strdate) == '\0')
        simpleTimeToTemplate(calendartime, "%x", strdate);
    return *strdate;
}

char* humanSize(long long sbytes, sizeString* s) {
    constexpr long long kilo = 1024;
    constexpr long long mega = kilo * 1024;
    constexpr long long giga = mega * 1024;
    constexpr long long tera = giga * 1024;
    const double bytes = static_cast<double>(sbytes);
    char full[32];
    if (sbytes < kilo)
        std::snprintf(full, sizeof full, "%lld B", sbytes);
    else if (sbytes < mega)
        std::snprintf(full, sizeof full, "%.2f KB", bytes / kilo);
    else if (sbytes < giga)
        std::snprintf(full, sizeof full, "%.2f MB", bytes / mega);
    else if (sbytes < tera)
        std::snprintf(full, sizeof full, "%.2f GB", bytes / giga);
    else
        std::snprintf(full, sizeof full, "%.2f TB", bytes / tera);
    char* text = *s;
    const std::size_t length = std::min(std::strlen(full), sizeof(sizeString) - 1);
    std::memcpy(text, full, length);
    text[length] = '\0';
    return text;
}

namespace {

// Copies `source` into `dest` (of `max` bytes) with " & < > as entities and, when
// `lineBreaks` is set, each line feed preceded by "<br>". Returns `dest`, or `source` itself
// after a warning on standard error when the escaped text and its terminator exceed `max`.
const char* escapeInto(const char* source, char* dest, unsigned max, bool lineBreaks) {
    dest[0] = '\0';
    if (!source) return dest;
    std::size_t length = 0;
    for (const char* p = source; *p; ++p) {
        char single[2] = {*p, '\0'};
        std::string_view subst = single;
        switch (*p) {
        case '\n':
            if (lineBreaks) subst = "<br>\n";
            break;
        case '"':
            subst = "&quot;";
            break;
        case '&':
            subst = "&amp;";
            break;
        case '<':
            subst = "&lt;";
            break;
        case '>':
            subst = "&gt;";
            break;
        }
        if (length + subst.size() >= max) {
            std::fputs("Warning: can't tidy HTML string due to limited buffer.\n", stderr);
            return source;
        }
        std::memcpy(dest + length, subst.data(), subst.size());
        length += subst.size();
        dest[length] = '\0';
    }
    return dest;
}

} // namespace

const char* htmlclean(const char* source, char* dest, unsigned max) {
    return escapeInto(source, dest, max, true);
}

const char* htmlcleanNoBr(const char* source, char* dest, unsigned max) {
    return escapeInto(source, dest, max, false);
}

int get_favicon_from_url(const char* url, char* buf, int bufsize) {
    const std::size_t room = static_cast<std::size_t>(bufsize) - 1;
    std::string_view base = OVELYN_FAVICON_URL;
    std::string_view site = url ? url : "";
    std::size_t slashes = 0;
    for (std::size_t i = 0; i < site.size(); ++i) {
        if (site[i] == '/' && ++slashes == 3) {
            site = site.substr(0, i);
            break;
        }
    }
    const std::size_t baseLength = std::min(base.size(), room);
    const std::size_t siteLength = std::min(site.size(), room - baseLength);
    std::memcpy(buf, base.data(), baseLength);
    std::memcpy(buf + baseLength, site.data(), siteLength);
    buf[baseLength + siteLength] = '\0';
    return 0;
}
