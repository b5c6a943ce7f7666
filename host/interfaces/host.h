// The host object: the host's allocator of typed value storage.
#pragma once

#include <cstdint>

#include "host/interfaces/unknown.h"

namespace DataCache {

class IHostVq : public IUnknown {
public:
    // Storage for *count values of type tag *tag, or null when refused. String storage (tag 8)
    // arrives as constructed empty strings.
    virtual void* MemoryAlloc(std::uint32_t* tag, std::int32_t* count) = 0;
    // Frees storage of that tag; strings are destroyed, references (tag 9) are not released.
    virtual void MemoryFree(std::uint32_t* tag, void* storage) = 0;

protected:
    ~IHostVq() = default;
};

}  // namespace DataCache
