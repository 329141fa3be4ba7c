// Framing of the replies for programs: held body, Last-Modified, 304 and error statuses.
#include "reply.h"

#include <sys/stat.h>

#include <ctime>
#include <optional>

#include "http_date.h"
#include "output.h"

namespace reply {
namespace {

struct FormatName {
    const char* name;
    ReplyFormat format;
    const char* contentType;
};

const FormatName FORMATS[] = {
    {"atom", ReplyFormat::Atom, "application/atom+xml;charset=utf-8"},
    {"json", ReplyFormat::Json, "application/json;charset=utf-8"},
    {"suggest", ReplyFormat::Suggest, "application/json;charset=utf-8"},
    {"html", ReplyFormat::Html, "text/html;charset=utf-8"},
    {"sitemap", ReplyFormat::Sitemap, "application/xml;charset=utf-8"},
};

struct FailureStatus {
    Failure failure;
    const char* status;
};

const FailureStatus STATUSES[] = {
    {Failure::BadRequest, "400 Bad Request"},
    {Failure::NotFound, "404 Not Found"},
    {Failure::Unavailable, "503 Service Unavailable"},
};

constexpr int RETRY_AFTER_SECONDS = 5; // a writer's rename or lock is over long before

// The reply begun and what it has learnt while the page ran.
struct ReplyState {
    ReplyFormat format = ReplyFormat::Page;
    std::optional<timespec> newest; // modification time of the newest database file read
    std::optional<Failure> failure;
    const char* reason = "";
};

ReplyState state;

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

bool isBefore(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The time the reply may name in whole seconds: that of the newest database file, unless the
// file changed less than a second before `now` (or after it), when another change may still
// come within the same second.
std::optional<std::time_t> replyTime(const timespec& now) {
    if (!state.newest) return std::nullopt;
    const timespec secondLater{state.newest->tv_sec + 1, state.newest->tv_nsec};
    if (isBefore(now, secondLater)) return std::nullopt;
    return state.newest->tv_sec;
}

// Whether `ifModifiedSince` is a date at or after `time`; an invalid date and one later than
// `now` are ignored.
bool notModifiedSince(const char* ifModifiedSince, std::time_t time, std::time_t now) {
    const std::optional<std::time_t> since = httpdate::parse(ifModifiedSince);
    return since && *since <= now && time <= *since;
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
    if (!state.newest || isBefore(*state.newest, st.st_mtim)) state.newest = st.st_mtim;
}

void begin(ReplyFormat format) {
    state.format = format;
    output::holdOutput();
}

void fail(Failure failure, const char* reason) {
    const bool notFoundInUnread =
        state.failure == Failure::NotFound && failure == Failure::Unavailable;
    if (state.failure && !notFoundInUnread) return;
    state.failure = failure;
    state.reason = reason;
}

void forgetPageRun() {
    state.newest.reset();
    state.failure.reset();
    state.reason = "";
}

void finish(const char* ifModifiedSince) {
    const std::string body = output::takeHeldOutput();
    if (state.failure) {
        emit("Status: %s\n", trusted(statusOf(*state.failure)));
        if (*state.failure == Failure::Unavailable) emit("Retry-After: %d\n", RETRY_AFTER_SECONDS);
        emit("Content-Type: text/plain;charset=utf-8\n\n%s\n", trusted(state.reason));
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::optional<std::time_t> time = replyTime(now);
    if (time && notModifiedSince(ifModifiedSince, *time, now.tv_sec)) {
        emit("Status: 304 Not Modified\nLast-Modified: %s\n\n", trusted(httpdate::format(*time)));
        return;
    }
    emit("Content-Type: %s\n", trusted(contentTypeOf(state.format)));
    if (time) emit("Last-Modified: %s\n", trusted(httpdate::format(*time)));
    emit("\n");
    output::write(body);
}

} // namespace reply
