// The host object stored for the life of the library, and the host memory it allocates.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/interfaces/host.h"

namespace DataCache {

// One library-wide pointer to the host object; null at load. Read atomically; the module's state
// stores it under its lock and releases it at unload (HostInterfaceRelease), so the holder itself
// releases nothing.
class HostInterfaceHolder {
  public:
    constexpr HostInterfaceHolder() = default;
    HostInterfaceHolder(const HostInterfaceHolder&) = delete;
    HostInterfaceHolder& operator=(const HostInterfaceHolder&) = delete;

    std::atomic<IHostVq*> host{nullptr};
};

// Stores the host object and AddRefs it, only when none is stored and host is not null. Callers
// that may race (the factory) serialise their calls.
void HostInterfaceStore(IHostVq* host);
// Empties the holder, then releases the host object it held, if any.
void HostInterfaceRelease() noexcept;
// The stored host object; bare 62 when none is stored.
IHostVq* HostInterfaceGet();
// The host object's MemoryAlloc with pointers to the two values; its result unchanged, null
// included. Bare 62 when no host object is stored.
void* HostMemoryAlloc(std::uint32_t tag, std::int32_t count);
// The host object's MemoryFree. Bare 62 when no host object is stored.
void HostMemoryFree(std::uint32_t tag, void* storage);

// Looks up the host module's exports "VqNew" and "VqDelete" and keeps their addresses: 0 when
// both exist, else 60.
std::uint32_t MemoryMethodsLoad(void* module);

namespace testing {
// For tests only, never exported: releases the stored host object and empties the holder, so
// that a test can store another, and nothing is released after the test host has gone.
void HostInterfaceReset();
}  // namespace testing

}  // namespace DataCache
