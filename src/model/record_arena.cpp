// Handing out records from large blocks.
#include "record_arena.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Large enough that the blocks' own overhead is negligible, small enough that a small tree
// does not hold much unused.
constexpr std::size_t BLOCK_SIZE = 256 * 1024;

} // namespace

void* RecordArena::take(std::size_t size, std::size_t alignment) {
    const std::size_t padding =
        (alignment - reinterpret_cast<std::uintptr_t>(next_) % alignment) % alignment;
    if (!next_ || padding + size > left_) {
        const std::size_t blockSize = size > BLOCK_SIZE ? size : BLOCK_SIZE;
        std::byte* block = new (std::nothrow) std::byte[blockSize];
        if (!block) return nullptr;
        blocks_.emplace_back(block);
        next_ = block;
        left_ = blockSize;
        return take(size, alignment); // a new block is aligned for any record
    }
    std::byte* taken = next_ + padding;
    next_ = taken + size;
    left_ -= padding + size;
    return taken;
}

void* RecordArena::allocate(std::size_t size, std::size_t alignment) {
    void* record = take(size, alignment);
    if (record) std::memset(record, 0, size);
    return record;
}

char* RecordArena::copy(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copied = static_cast<char*>(take(size, 1));
    if (copied) std::memcpy(copied, text, size);
    return copied;
}

void RecordArena::release() {
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
}
