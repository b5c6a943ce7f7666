#include "platform/alloc.h"

#include <windows.h>
#include <objbase.h>

#include "platform/alloc_faults.h"

namespace oq::platform {

void* Alloc(std::size_t bytes) {
    if (detail::AllocFaultInjected(bytes)) return nullptr;
    return CoTaskMemAlloc(bytes == 0 ? 1 : bytes);
}

void* Realloc(void* block, std::size_t bytes) {
    if (detail::AllocFaultInjected(bytes)) return nullptr;
    // CoTaskMemRealloc frees the block and returns null for 0 bytes; keep a live block instead.
    return CoTaskMemRealloc(block, bytes == 0 ? 1 : bytes);
}

void Free(void* block) { CoTaskMemFree(block); }

}  // namespace oq::platform
