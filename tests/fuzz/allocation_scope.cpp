// The allocation scope: wrappers of the C allocation calls that remember the blocks handed out
// while a scope is open.
#include "allocation_scope.h"

#include <cstddef>
#include <cstring>
#include <unordered_set>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
[[noreturn]] void __real_exit(int status);
}

namespace {
// The blocks of the open scope; null when none is open. Operator new does not come through the
// wrappers, so the set's own nodes are not recorded.
thread_local std::unordered_set<void*>* blocks = nullptr;

void* remember(void* block) {
    if (blocks && block) blocks->insert(block);
    return block;
}
void forget(void* block) {
    if (blocks) blocks->erase(block);
}
} // namespace

extern "C" {
void* __wrap_malloc(std::size_t size) {
    return remember(__real_malloc(size));
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
    return remember(__real_calloc(count, size));
}
void* __wrap_realloc(void* block, std::size_t size) {
    void* moved = __real_realloc(block, size);
    if (moved || size == 0) forget(block);
    return remember(moved);
}
void __wrap_free(void* block) {
    forget(block);
    __real_free(block);
}
char* __wrap_strdup(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(__wrap_malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}
[[noreturn]] void __wrap_exit(int status) {
    if (blocks) throw ExitCalled{status};
    __real_exit(status);
}
}

AllocationScope::AllocationScope() {
    blocks = new std::unordered_set<void*>();
}

AllocationScope::~AllocationScope() {
    std::unordered_set<void*>* taken = blocks;
    blocks = nullptr;
    for (void* block : *taken)
        __real_free(block);
    delete taken;
}
