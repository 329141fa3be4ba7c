// Framing of the replies for programs: held body, Last-Modified, 304 and error statuses.
#include "reply.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "output.h"

namespace reply {
namespace {

// Collects what happens while a reply is produced and writes its header only at the end. begin()
// records the format and starts holding output, noteDatabaseFile() and fail() add to the one
// shared state, and finish() takes the held body back and chooses between failure, 304 and full
// reply. The state is not reset afterwards, so it serves one reply per process. HTTP dates are
// written and read here too, for Last-Modified and for the client's condition.
struct FormatName {
    const char* name;
    ReplyFormat format;
    const char* contentType;
};

const FormatName FORMATS[] = {
    {"atom", ReplyFormat::Atom, "application/atom+xml;charset=utf-8"},
    {"json", ReplyFormat::Json, "application/json;charset=utf-8"},
    {"suggest", ReplyFormat::Suggest, "application/json;charset=utf-8"},
};

struct FailureStatus {
    Failure failure;
    const char* status;
};

const FailureStatus STATUSES[] = {
    {Failure::BadRequest, "400 Bad Request"},
    {Failure::NotFound, "404 Not Found"},
};

const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The reply begun and what it has learnt while the page ran.
struct ReplyState {
    ReplyFormat format = ReplyFormat::Page;
    std::optional<std::time_t> newest;
    std::optional<Failure> failure;
    const char* reason = "";
};

ReplyState state;

// Page and Unknown have no row in FORMATS, so they get the plain-text type.
const char* contentTypeOf(ReplyFormat format) {
    for (const FormatName& f : FORMATS)
        if (f.format == format) return f.contentType;
    return "text/plain;charset=utf-8";
}

const char* statusOf(Failure failure) {
    for (const FailureStatus& s : STATUSES)
        if (s.failure == failure) return s.status;
    return "500 Internal Server Error";
}

// Compares three letters, case included: "Nov" gives 10, as tm_mon counts from 0, and "nov" gives
// -1.
int monthNamed(const char* name) {
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(name, MONTHS[m], 3) == 0) return m;
    return -1;
}

// The broken-down time of the three forms of an HTTP date, or false.
bool readHttpDate(const char* text, std::tm& tm) {
    // Three letters and the terminator, matching the %3s limits below.
    char month[4] = {};
    char zone[4] = {};
    // Set by %n to the number of characters read; the final check uses it to refuse text after the
    // date.
    int consumed = 0;
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (std::sscanf(text, "%*3[A-Za-z], %2d %3s %4d %2d:%2d:%2d %3s%n", &tm.tm_mday, month,
                    &tm.tm_year, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, zone, &consumed) == 7) {
        tm.tm_year -= 1900;
    } else if (std::sscanf(text, "%*[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %3s%n", &tm.tm_mday, month,
                           &tm.tm_year, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, zone,
                           &consumed) == 7) {
        // tm_year counts from 1900, so 94 stays as it is and 5 becomes 105.
        if (tm.tm_year < 70) tm.tm_year += 100; // "94" is 1994, "05" is 2005
    } else if (std::sscanf(text, "%*3s %3s %2d %2d:%2d:%2d %4d%n", month, &tm.tm_mday, &tm.tm_hour,
                           &tm.tm_min, &tm.tm_sec, &tm.tm_year, &consumed) == 6) {
        tm.tm_year -= 1900;
        // This form carries no zone, so one is filled in to pass the check shared by all three.
        std::strcpy(zone, "GMT");
    } else {
        return false;
    }
    tm.tm_mon = monthNamed(month);
    return text[consumed] == '\0' && tm.tm_mon >= 0 && std::strcmp(zone, "GMT") == 0 &&
           tm.tm_mday >= 1 && tm.tm_mday <= 31 && tm.tm_hour <= 23 && tm.tm_min <= 59 &&
           tm.tm_sec <= 60;
}

// An absent or unreadable date, or no database noted, gives false, and the whole body is sent.
bool notModifiedSince(const char* ifModifiedSince) {
    if (!state.newest || !ifModifiedSince) return false;
    const std::optional<std::time_t> since = parseHttpDate(ifModifiedSince);
    return since && *state.newest <= *since;
}

} // namespace

ReplyFormat formatNamed(std::string_view value) {
    for (const FormatName& f : FORMATS)
        if (value == f.name) return f.format;
    return ReplyFormat::Unknown;
}

void noteDatabaseFile(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return;
    if (!state.newest || st.st_mtime > *state.newest) state.newest = st.st_mtime;
}

std::optional<std::time_t> newestDatabaseTime() {
    return state.newest;
}

void begin(ReplyFormat format) {
    state.format = format;
    output::holdOutput();
}

void fail(Failure failure, const char* reason) {
    if (state.failure) return;
    state.failure = failure;
    // Only the pointer is kept, so the text must last until finish().
    state.reason = reason;
}

void finish(const char* ifModifiedSince) {
    // Ends the holding first, or the header lines below would be added to the held text
    // themselves. A failure or a 304 drops this body.
    const std::string body = output::takeHeldOutput();
    if (state.failure) {
        emit("Status: %s\nContent-Type: text/plain;charset=utf-8\n\n%s\n",
             trusted(statusOf(*state.failure)), trusted(state.reason));
        return;
    }
    if (notModifiedSince(ifModifiedSince)) {
        // The string from httpDate() is only viewed by the wrapper; it lives until the end of this
        // statement, which is long enough.
        emit("Status: 304 Not Modified\nLast-Modified: %s\n\n", trusted(httpDate(*state.newest)));
        return;
    }
    emit("Content-Type: %s\n", trusted(contentTypeOf(state.format)));
    if (state.newest) emit("Last-Modified: %s\n", trusted(httpDate(*state.newest)));
    emit("\n");
    output::write(body);
}

std::string httpDate(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[80];
    // Names come from the tables because strftime would follow the locale, while HTTP dates are in
    // English.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday],
                  tm.tm_mday, MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

std::optional<std::time_t> parseHttpDate(const char* text) {
    std::tm tm{};
    if (!text || !readHttpDate(text, tm)) return std::nullopt;
    // Reads the fields as UTC; mktime would apply the local time zone.
    return timegm(&tm);
}

} // namespace reply
