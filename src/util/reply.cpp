// Framing of the replies for programs: held body, Last-Modified, 304 and error statuses; and
// the caching headers of every reply when a site turns them on.
#include "reply.h"

#include <ctime>
#include <optional>

#include "caching_headers.h"
#include "http_date.h"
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
    const char* pageContentType = "";
    caching::FilesRead files;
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

bool isBefore(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The time the reply may name in whole seconds: that of the newest database file, unless the
// file changed less than a second before `now` (or after it), when another change may still
// come within the same second.
std::optional<std::time_t> replyTime(const timespec& now) {
    const std::optional<timespec> newest = state.files.newest();
    if (!newest) return std::nullopt;
    const timespec secondLater{newest->tv_sec + 1, newest->tv_nsec};
    if (isBefore(now, secondLater)) return std::nullopt;
    return newest->tv_sec;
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

void noteDatabaseFile(const std::string& file, const FileLook& look) {
    state.files.note(file, look);
}

void begin(ReplyFormat format) {
    state.format = format;
    output::holdOutput();
}

void beginPage(const char* contentType) {
    state.format = ReplyFormat::Page;
    state.pageContentType = contentType;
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
    state.files.forget();
    state.failure.reset();
    state.reason = "";
}

void finish(const Conditions& conditions, std::optional<long> maxAge) {
    const std::string body = output::takeHeldOutput();
    const bool page = state.format == ReplyFormat::Page;
    if (state.failure && !page) {
        emit("Status: %s\n", trusted(statusOf(*state.failure)));
        if (*state.failure == Failure::Unavailable) emit("Retry-After: %d\n", RETRY_AFTER_SECONDS);
        if (maxAge) emit("Cache-Control: no-cache\n");
        emit("Content-Type: text/plain;charset=utf-8\n\n%s\n", trusted(state.reason));
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool cacheable = maxAge && !state.failure && !state.files.empty();
    const std::optional<std::time_t> time = state.failure ? std::nullopt : replyTime(now);
    const std::string tag = maxAge && time ? state.files.entityTag() : "";
    const bool notModified =
        time && (maxAge && conditions.ifNoneMatch
                     ? caching::noneMatch(conditions.ifNoneMatch, tag)
                     : notModifiedSince(conditions.ifModifiedSince, *time, now.tv_sec));
    if (notModified)
        emit("Status: 304 Not Modified\n");
    else
        emit("Content-Type: %s\n",
             trusted(page ? state.pageContentType : contentTypeOf(state.format)));
    if (time) emit("Last-Modified: %s\n", trusted(httpdate::format(*time)));
    if (!tag.empty()) emit("ETag: %s\n", trusted(tag));
    if (cacheable)
        emit("Cache-Control: public, max-age=%ld\n", *maxAge);
    else if (maxAge)
        emit("Cache-Control: no-cache\n");
    emit("\n");
    if (!notModified) output::write(body);
}

} // namespace reply
