#include "platform/alloc.h"

#include <cstdlib>

namespace oq::platform {
namespace {

struct AllocFaults {
    std::uint32_t failNth = 0;       // 0: off; counts down to the failing call
    std::size_t failAtLeast = 0;     // 0: off
    std::uint64_t calls = 0;
};

thread_local AllocFaults tFaults;

// Counts the call and tells whether the seam fails it.
bool Injected(std::size_t bytes) {
    ++tFaults.calls;
    if (tFaults.failNth != 0 && --tFaults.failNth == 0) return true;
    return tFaults.failAtLeast != 0 && bytes >= tFaults.failAtLeast;
}

}  // namespace

void* Alloc(std::size_t bytes) {
    if (Injected(bytes)) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* Realloc(void* block, std::size_t bytes) {
    if (Injected(bytes)) return nullptr;
    // glibc frees the block and returns null for 0 bytes; keep a live block instead.
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void Free(void* block) { std::free(block); }

namespace fault {
void AllocFailNth(std::uint32_t k) { tFaults.failNth = k; }
void AllocFailAtLeast(std::size_t bytes) { tFaults.failAtLeast = bytes; }
std::uint64_t AllocCalls() { return tFaults.calls; }
void AllocReset() { tFaults = AllocFaults{}; }
}  // namespace fault

}  // namespace oq::platform
