// The database library's allocator in the CGI: small blocks from free lists, one list per size.
//
// The distribution's build of the library has no allocator of its own for small blocks (it is
// built without lookaside): every node it makes while it parses a schema or a statement, and
// most of what a statement holds while it runs, is a call to the system allocator and a free
// later, about a fifth of a request's instructions. The process has one thread: here a block of
// up to SMALL_MAX bytes comes from the free list of its size, or is cut from a chunk, and goes
// back to that list when freed. Chunks are never returned: a CGI process ends first, and a
// FastCGI process, whose requests close every connection they open, gives the blocks one request
// freed to the next, so that it holds no more chunks than its largest request needed. Larger
// blocks (page buffers, sorter memory) go to the system allocator. Every block has its size in
// the HEADER bytes before it.
#include "small_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int GRAIN = 16;          // the sizes of small blocks are multiples of this
constexpr int SMALL_MAX = 1024;    // the largest small block, in bytes
constexpr int CHUNK_BYTES = 65536; // small blocks are cut from chunks of this size
constexpr int HEADER = 8;          // holds the size of the block after it
static_assert(HEADER % 8 == 0 && GRAIN % 8 == 0, "the library needs blocks aligned to 8 bytes");

struct FreeBlock {
    FreeBlock* next;
};
static_assert(sizeof(FreeBlock) <= GRAIN, "a free block holds the link to the next");

FreeBlock* freeLists[SMALL_MAX / GRAIN + 1]; // by size / GRAIN
char* chunkFree = nullptr;                   // where the next block is cut from the chunk
char* chunkEnd = nullptr;

int rounded(int bytes) {
    bytes = std::max(bytes, 1);
    return bytes <= SMALL_MAX ? (bytes + GRAIN - 1) / GRAIN * GRAIN : (bytes + 7) / 8 * 8;
}

std::int64_t& sizeOf(void* block) {
    return *reinterpret_cast<std::int64_t*>(static_cast<char*>(block) - HEADER);
}

char* cutFromChunk(int size) {
    if (chunkEnd - chunkFree < HEADER + size) {
        chunkFree = static_cast<char*>(std::malloc(CHUNK_BYTES));
        if (!chunkFree) return chunkEnd = nullptr;
        chunkEnd = chunkFree + CHUNK_BYTES;
    }
    char* block = chunkFree + HEADER;
    chunkFree += HEADER + size;
    return block;
}

void* allocate(int bytes) {
    const int size = rounded(bytes);
    char* block;
    if (size > SMALL_MAX) {
        char* whole = static_cast<char*>(std::malloc(HEADER + static_cast<std::size_t>(size)));
        block = whole ? whole + HEADER : nullptr;
    } else if (FreeBlock* reused = freeLists[size / GRAIN]) {
        freeLists[size / GRAIN] = reused->next;
        block = reinterpret_cast<char*>(reused);
    } else {
        block = cutFromChunk(size);
    }
    if (block) sizeOf(block) = size;
    return block;
}

void release(void* block) {
    const std::int64_t size = sizeOf(block);
    if (size > SMALL_MAX) {
        std::free(static_cast<char*>(block) - HEADER);
        return;
    }
    FreeBlock*& first = freeLists[size / GRAIN];
    first = new (block) FreeBlock{first};
}

int sizeOfBlock(void* block) {
    return static_cast<int>(sizeOf(block));
}

void* reallocate(void* block, int bytes) {
    if (rounded(bytes) == sizeOf(block)) return block;
    void* moved = allocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block,
                static_cast<std::size_t>(std::min<std::int64_t>(sizeOf(block), bytes)));
    release(block);
    return moved;
}

int start(void*) {
    return SQLITE_OK;
}

void stop(void*) {}

} // namespace

const sqlite3_mem_methods& smallBlockAllocator() {
    static const sqlite3_mem_methods methods = {allocate, release, reallocate, sizeOfBlock,
                                                rounded,  start,   stop,       nullptr};
    return methods;
}
