// The allocator of string and vector buffers, over the platform's task allocator.
#pragma once

#include <cstddef>
#include <new>

namespace oq::rgo {

// The allocation failure of the library: a std::bad_alloc whose text is "bad allocation".
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// n bytes; throws BadAllocation on failure.
void* MemAlloc(std::size_t bytes);
// Resizes the block keeping its contents; throws BadAllocation on failure, leaving the old block
// valid and unchanged.
void* MemRealloc(void* block, std::size_t bytes);
// Frees the block when it is not null.
void MemFree(void* block) noexcept;

}  // namespace oq::rgo
