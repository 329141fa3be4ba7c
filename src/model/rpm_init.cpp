// Set-up of the RPM library, its messages sent to the log, and the lock that serialises its
// parsing among threads.
#include <cerrno>

#include "rpm_messages.h"
#include "rpmfunctions.h"

sem_t rpm_mutex;

void rpminit() {
    sendRpmMessagesToLog();
    rpmReadConfigFiles(nullptr, nullptr);
    sem_init(&rpm_mutex, 0, 1);
}

RpmMutexLock::RpmMutexLock() {
    while (sem_wait(&rpm_mutex) != 0 && errno == EINTR) {
    }
}

RpmMutexLock::~RpmMutexLock() {
    sem_post(&rpm_mutex);
}
