// Memory of the string and vector buffers: the task allocator of the host's platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oq::platform {

// malloc/realloc/free on POSIX, CoTaskMemAlloc/CoTaskMemRealloc/CoTaskMemFree on Windows.
// Alloc and Realloc return null on failure. A failed Realloc leaves the old block valid and
// unchanged. Realloc to 0 bytes is never passed through: it reallocates to 1 byte instead.
void* Alloc(std::size_t bytes);
void* Realloc(void* block, std::size_t bytes);
void Free(void* block);

// Fault seams for tests. They are per thread; every test fixture resets them. Alloc and Realloc
// count alike.
namespace fault {
// The k-th Alloc/Realloc call from now fails (k = 1: the next call). 0 switches it off.
void AllocFailNth(std::uint32_t k);
// Every Alloc/Realloc call asking for at least `bytes` fails. 0 switches it off.
void AllocFailAtLeast(std::size_t bytes);
// Number of Alloc/Realloc calls made on this thread since the last reset.
std::uint64_t AllocCalls();
// Switches every allocation fault off and sets the call count to 0.
void AllocReset();
}  // namespace fault

}  // namespace oq::platform
