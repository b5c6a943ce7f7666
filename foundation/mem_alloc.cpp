/*
 * Wraps the platform allocator so that a null result from allocating or resizing becomes a
 * BadAllocation throw, while MemFree passes on only non-null blocks.
 */
#include "foundation/mem_alloc.h"

#include "platform/alloc.h"

namespace oq::rgo {

void* MemAlloc(std::size_t bytes) {
    void* block = platform::Alloc(bytes);
    if (block == nullptr) throw BadAllocation();
    return block;
}

void* MemRealloc(void* block, std::size_t bytes) {
    void* moved = platform::Realloc(block, bytes);
    if (moved == nullptr) throw BadAllocation();
    return moved;
}

void MemFree(void* block) noexcept {
    if (block != nullptr) platform::Free(block);
}

}  // namespace oq::rgo
