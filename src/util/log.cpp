// The levelled log: formatting, the memory of the last 20 warnings and errors, the counts of
// skipped files and notes, and the lock that keeps counting, comparison, writing and remembering
// of one call together.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kRememberedCount = 20;
constexpr std::size_t kRememberedLength = 256; // a full slot carries no terminator
constexpr std::size_t kTextLength = 1024;

// The words after a count: for one, and for any other number.
struct CountWords {
    const char* one;
    const char* many;
};

constexpr CountWords SKIP_WORDS[] = {
    {"unreadable", "unreadable"},
    {"older build", "older builds"},
    {"copy of a build", "copies of builds"},
    {"missing source", "missing sources"},
    {"without source name", "without source name"},
    {"with a malformed source name", "with malformed source names"},
    {"dangling link", "dangling links"},
    {"not a binary package", "not binary packages"},
    {"not a source package", "not source packages"},
};
static_assert(std::size(SKIP_WORDS) == LOG_SKIP_REASONS);

constexpr CountWords NOTE_WORDS[] = {
    {"without packager", "without packager"},
    {"with an unusable packager", "with unusable packagers"},
    {"without URL", "without URL"},
    {"incomplete changelog entry", "incomplete changelog entries"},
    {"not newer than upstream", "not newer than upstream"},
    {"with buildarchs", "with buildarchs"},
    {"with excludearch", "with excludearch"},
    {"signature not checked", "signatures not checked"},
};
static_assert(std::size(NOTE_WORDS) == LOG_NOTE_KINDS);

int debug_log = 0;
LogShown shown = LogShown::Normal;
char oldmsg[kRememberedCount][kRememberedLength];
int curroldmsg = 0;
LogCounts counts;
std::mutex oldmsgLock; // guards everything above

bool isRemembered(const char* text) {
    for (const auto& slot : oldmsg)
        if (std::strncmp(text, slot, kRememberedLength) == 0) return true;
    return false;
}

void remember(const char* text) {
    char* slot = oldmsg[curroldmsg];
    const std::size_t length = strnlen(text, kRememberedLength);
    std::memcpy(slot, text, length);
    // Clears what a longer, older message left in the slot, which also terminates a shorter one.
    std::memset(slot + length, 0, kRememberedLength - length);
    // After slot 19 comes slot 0, so the oldest message is overwritten.
    curroldmsg = (curroldmsg + 1) % kRememberedCount;
}

bool isHeld(int level) {
    return shown == LogShown::Quiet && (level == LOGMSG_WARNING || level == LOGMSG_INFO);
}

void write(int level, const char* text) {
    static const char kStars[] = "Info: ******************************\n";
    switch (level) {
    case LOGMSG_WARNING:
        std::fprintf(stderr, "Warning: %s\n", text);
        break;
    case LOGMSG_ERROR:
        std::fprintf(stderr, "Error: %s\n", text);
        break;
    case LOGMSG_DEBUG:
        if (debug_log == 1) std::fprintf(stderr, "DEBUG: %s\n", text);
        break;
    case LOGMSG_INFO:
        std::fprintf(stderr, "%sInfo: %s\n%s", kStars, text, kStars);
        break;
    default:
        break;
    }
}

// Writes and remembers one formatted text. Called with oldmsgLock held.
void logText(int level, const char* text) {
    if (isRemembered(text) || isHeld(level)) return;
    write(level, text);
    if (level == LOGMSG_WARNING || level == LOGMSG_ERROR) remember(text);
}

// Formats `msg`, then under the lock adds one to `counter` (when given) and writes the text
// at `level`; a note is written only while every note is shown.
void logFormatted(int level, long* counter, bool note, const char* msg, va_list args) {
    char text[kTextLength];
    std::vsnprintf(text, sizeof text, msg, args);
    std::lock_guard<std::mutex> hold(oldmsgLock);
    if (counter) ++*counter;
    if (!note || shown == LogShown::Verbose) logText(level, text);
}

const char* wordsFor(const CountWords& words, long count) {
    return count == 1 ? words.one : words.many;
}

} // namespace

void logmsg(int level, const char* msg, ...) {
    va_list args;
    va_start(args, msg);
    logFormatted(level, nullptr, false, msg, args);
    va_end(args);
}

void logskip(LogSkip reason, const char* msg, ...) {
    va_list args;
    va_start(args, msg);
    logFormatted(LOGMSG_WARNING, &counts.skipped[static_cast<std::size_t>(reason)], false, msg,
                 args);
    va_end(args);
}

void lognote(LogNote kind, const char* msg, ...) {
    va_list args;
    va_start(args, msg);
    logFormatted(LOGMSG_WARNING, &counts.notes[static_cast<std::size_t>(kind)], true, msg, args);
    va_end(args);
}

void log_forget_written() {
    std::lock_guard<std::mutex> hold(oldmsgLock);
    std::memset(oldmsg, 0, sizeof oldmsg);
    curroldmsg = 0;
}

void log_debug_set(int value) {
    std::lock_guard<std::mutex> hold(oldmsgLock);
    debug_log = value;
}

void log_shown_set(LogShown value) {
    std::lock_guard<std::mutex> hold(oldmsgLock);
    shown = value;
}

LogCounts log_counts_take() {
    std::lock_guard<std::mutex> hold(oldmsgLock);
    const LogCounts taken = counts;
    counts = LogCounts();
    return taken;
}

const char* log_skip_words(LogSkip reason, long count) {
    return wordsFor(SKIP_WORDS[static_cast<std::size_t>(reason)], count);
}

const char* log_note_words(LogNote kind, long count) {
    return wordsFor(NOTE_WORDS[static_cast<std::size_t>(kind)], count);
}
