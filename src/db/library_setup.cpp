// Process-wide settings of the database library, made once before any connection is opened.
#include "database.h"

void configureDatabaseLibrary() {
    // One request is one single-threaded process: no locking inside the library, and no
    // allocation statistics (which would take a lock on every allocation).
    sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}
