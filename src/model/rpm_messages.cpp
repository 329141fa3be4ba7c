// The RPM library's messages, written through the levelled log: one line each with the log's
// own prefix, errors as errors, warnings as warnings, a signature that cannot be checked as a
// note, anything less as a debug message; errors that a caller gives as its reason are only
// recorded.
#include "rpm_messages.h"

#include <rpm/rpmlog.h>

#include <string>
#include <string_view>

#include "log.h"

namespace {

thread_local bool errorsAsReason = false;
thread_local std::string lastReasonMessage; // see RpmErrorsAsReason::lastMessage

// Cuts a prefix that says the level again ("warning: ", "Error: "): the log writes its own.
std::string_view withoutLevelPrefix(std::string_view line) {
    for (const std::string_view prefix : {"warning: ", "error: "}) {
        if (line.size() < prefix.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < prefix.size() && same; i++)
            same = (line[i] | 0x20) == prefix[i];
        if (same) return line.substr(prefix.size());
    }
    return line;
}

// The library's note that a package is signed with a key it has not got, or does not trust.
bool isUncheckedSignature(std::string_view line) {
    return line.ends_with(": NOKEY") || line.ends_with(": NOTTRUSTED");
}

void logLine(rpmlogLvl priority, std::string_view line) {
    const std::string text(withoutLevelPrefix(line));
    if (priority <= RPMLOG_ERR)
        logmsg(LOGMSG_ERROR, "%s", text.c_str());
    else if (priority == RPMLOG_WARNING && isUncheckedSignature(text))
        lognote(LogNote::UncheckedSignature, "%s", text.c_str());
    else if (priority == RPMLOG_WARNING)
        logmsg(LOGMSG_WARNING, "%s", text.c_str());
    else
        logmsg(LOGMSG_DEBUG, "%s", text.c_str());
}

// Each line of the message on its own; the library still records the message, whose text the
// header reader gives as the reason a file cannot be read.
int toLog(rpmlogRec record, rpmlogCallbackData) {
    const rpmlogLvl priority = rpmlogRecPriority(record);
    std::string_view message = rpmlogRecMessage(record);
    if (errorsAsReason && priority <= RPMLOG_WARNING) lastReasonMessage = message;
    if (priority <= RPMLOG_ERR && errorsAsReason) return 0;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        if (!line.empty()) logLine(priority, line);
        if (end == std::string_view::npos) break;
        message.remove_prefix(end + 1);
    }
    return 0; // not the library's own writing as well
}

} // namespace

void sendRpmMessagesToLog() {
    rpmlogSetCallback(toLog, nullptr);
}

RpmErrorsAsReason::RpmErrorsAsReason() {
    errorsAsReason = true;
    lastReasonMessage.clear();
}

RpmErrorsAsReason::~RpmErrorsAsReason() {
    errorsAsReason = false;
}

const std::string& RpmErrorsAsReason::lastMessage() const {
    return lastReasonMessage;
}
