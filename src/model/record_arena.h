// Memory for many small records that all live until one moment and are then freed together:
// taken from large blocks, so that each record costs its own size and no allocator overhead.
// Not thread-safe: one user at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class RecordArena {
  public:
    RecordArena() = default;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // A zero-filled T, or a zero-filled array of `count` T; null when memory runs out.
    template <class T> T* record(std::size_t count = 1) {
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }
    // A copy of `text`; null when memory runs out.
    char* copy(const char* text);
    // Frees everything allocated; the arena can be used again.
    void release();

  private:
    void* allocate(std::size_t size, std::size_t alignment);
    void* take(std::size_t size, std::size_t alignment);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr; // the first free byte of the last block
    std::size_t left_ = 0;      // free bytes after next_
};
