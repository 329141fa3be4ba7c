// Process-wide settings of the database library, made once before any connection is opened.
#include "database.h"
#include "small_blocks.h"

void configureDatabaseLibrary() {
    // The process has one thread, which answers one request at a time: no locking inside the
    // library, and no allocation statistics (which would take a lock on every allocation).
    sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
#ifndef OVELYN_CHECKED_HEAP
    // Small blocks from free lists of their own (see small_blocks.cpp).
    sqlite3_config(SQLITE_CONFIG_MALLOC, &smallBlockAllocator());
#endif
    // Page buffers allocated one at a time as pages are read: by default each file's page cache
    // sets up a block of 20 at its first page, writing each slot (a page fault apiece), and a
    // request reads fewer than that from most of its files.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}
