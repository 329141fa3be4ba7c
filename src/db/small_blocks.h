// The database library's allocator in the CGI (see small_blocks.cpp).
#pragma once

#include <sqlite3.h>

// For SQLITE_CONFIG_MALLOC, before the library is first used, in a process with one thread.
const sqlite3_mem_methods& smallBlockAllocator();
