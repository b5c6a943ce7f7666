// The allocation fault seam, the same on every backend: each backend's Alloc and Realloc ask it
// before they call the system's allocator.
#pragma once

#include <cstddef>

namespace oq::platform::detail {

// Counts the call and tells whether the seam fails it.
bool AllocFaultInjected(std::size_t bytes);

}  // namespace oq::platform::detail
