// The host's fixed typed array: {data, flags, type, count}, 24 bytes, standard layout. The host
// defines the layout; storage comes from the host allocator (HostMemoryAlloc).
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/value_fwd.h"
#include "host/value_storage.h"

namespace DataCache {

class ValueArrayVq : public detail::ValueStorage<ValueArrayVq> {
  public:
    ValueArrayVq() noexcept = default;
    // A copy through the source's getters: a source in the middle of a write gives an empty array.
    ValueArrayVq(const ValueArrayVq& other);
    // adopt false: Set(type, data, count). adopt true: takes `data` as owned storage without
    // copying (kept null when count < 1) and sets type and count.
    ValueArrayVq(std::uint32_t type, std::int32_t count, void* data, bool adopt);
    // Clears, except while a write is in progress.
    ~ValueArrayVq();

    // Nothing for itself or while writing; else Set from the source.
    ValueArrayVq& operator=(const ValueArrayVq& other);
    // One string (tag 8); a null C string gives an empty string.
    ValueArrayVq& operator=(const oq::rgo::String& text);
    ValueArrayVq& operator=(const char16_t* text);
    ValueArrayVq& operator=(const char* text);

    // Exchanges all four fields.
    void swap(ValueArrayVq& other) noexcept;
    // Holds `data` as storage it does not own (Clear forgets it): false while writing or for a
    // tag outside the table.
    bool Attach(std::uint32_t type, std::int32_t count, void* data);

  private:
    friend class detail::ValueStorage<ValueArrayVq>;
    friend class ValueBufferVq;
    friend struct ValueLayout;

    bool StorageFits(std::uint32_t, std::int32_t) const noexcept { return false; }
    void CapacitySet(std::int32_t) noexcept {}

    void* data = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::int32_t count = 0;
};

}  // namespace DataCache
