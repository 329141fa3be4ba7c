// The levelled log: formatting, the memory of the last 20 warnings and errors, and the lock
// that keeps comparison, writing and remembering of one call together.
#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Writes levelled messages to standard error and drops those that match a recent warning or error.
// logmsg formats into a buffer of its own, then holds one lock while it compares, writes and
// remembers; the debug switch is guarded by the same lock.
constexpr int kRememberedCount = 20;
constexpr std::size_t kRememberedLength = 256; // a full slot carries no terminator

int debug_log = 0;
char oldmsg[kRememberedCount][kRememberedLength];
int curroldmsg = 0;
std::mutex oldmsgLock;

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

} // namespace

void logmsg(int level, const char* msg, ...) {
    char text[1024];
    va_list args;
    va_start(args, msg);
    std::vsnprintf(text, sizeof text, msg, args);
    va_end(args);

    std::lock_guard<std::mutex> hold(oldmsgLock);
    if (isRemembered(text)) return;
    write(level, text);
    if (level == LOGMSG_WARNING || level == LOGMSG_ERROR) remember(text);
}

void log_debug_set(int value) {
    std::lock_guard<std::mutex> hold(oldmsgLock);
    debug_log = value;
}
