#include "platform/alloc.h"

#include <cstdlib>

#include "platform/alloc_faults.h"

namespace oq::platform {

void* Alloc(std::size_t bytes) {
    if (detail::AllocFaultInjected(bytes)) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* Realloc(void* block, std::size_t bytes) {
    if (detail::AllocFaultInjected(bytes)) return nullptr;
    // glibc frees the block and returns null for 0 bytes; keep a live block instead.
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void Free(void* block) { std::free(block); }

}  // namespace oq::platform
