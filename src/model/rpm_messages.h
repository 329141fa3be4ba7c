// The RPM library's messages through the levelled log instead of its own writing.
#pragma once

#include <string>

// From now on, every message the RPM library logs is written by logmsg (lognote for a
// signature it cannot check); the library still records them for rpmlogMessage().
void sendRpmMessagesToLog();

// While one lives, the errors the RPM library logs in this thread are only recorded, not
// written: the caller gives the last of them as its reason (a package file that cannot be read
// is reported once, by the warning that skips it).
class RpmErrorsAsReason {
  public:
    RpmErrorsAsReason();
    ~RpmErrorsAsReason();
    RpmErrorsAsReason(const RpmErrorsAsReason&) = delete;
    RpmErrorsAsReason& operator=(const RpmErrorsAsReason&) = delete;

    // The last error or warning the library logged in this thread since this one was made;
    // empty when it logged none. Other threads' messages never show here.
    const std::string& lastMessage() const;
};
