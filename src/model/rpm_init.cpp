// Set-up of the RPM library, its messages sent to the log, the lock that serialises its shared
// steps among threads, and the transaction sets that read package files without it.
#include <rpm/rpmkeyring.h>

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

TransactionSetHandle packageReader(bool unchecked) {
    const RpmMutexLock lock;
    TransactionSetHandle ts(rpmtsCreate());
    if (unchecked) rpmtsSetVSFlags(ts.get(), RPMVSF_MASK_NODIGESTS | RPMVSF_MASK_NOSIGNATURES);
    rpmKeyringFree(rpmtsGetKeyring(ts.get(), 1));
    return ts;
}
