// The host's growable typed buffer: {data, flags, type, count, capacity}, 24 bytes, standard
// layout. Set and WriteBegin reuse held storage of the same tag that is large enough.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/value_fwd.h"
#include "host/value_storage.h"

namespace DataCache {

class ValueBufferVq : public detail::ValueStorage<ValueBufferVq> {
  public:
    ValueBufferVq() noexcept = default;
    // Set(type, data, count) on an empty buffer.
    ValueBufferVq(std::uint32_t type, const void* data, std::int32_t count);
    // Attach(type, count, data, owned, capacity) on an empty buffer.
    ValueBufferVq(std::uint32_t type, std::int32_t count, void* data, bool owned,
                  std::int32_t capacity);
    ValueBufferVq(const ValueBufferVq& other);
    // Clears, also while a write is in progress.
    ~ValueBufferVq();

    // Nothing for itself or while writing; else Set from the source.
    ValueBufferVq& operator=(const ValueBufferVq& other);
    // One string (tag 8).
    ValueBufferVq& operator=(const oq::rgo::String& text);

    std::int32_t CapacityGet() const noexcept { return capacity; }
    // count = min(count, n); bare 65 while a write is in progress.
    void Truncate(std::int32_t n);
    // Exchanges data, flags, type and count with the array; the capacity becomes the new count.
    void Swap(ValueArrayVq& array) noexcept;
    // Holds `data` with `count` elements and room for max(capacity, count); Clear releases it when
    // `owned`. False while writing or for a tag outside the table.
    bool Attach(std::uint32_t type, std::int32_t count, void* data, bool owned,
                std::int32_t capacity);

  private:
    friend class detail::ValueStorage<ValueBufferVq>;
    friend struct ValueLayout;

    bool StorageFits(std::uint32_t tag, std::int32_t n) const noexcept {
        return tag == type && data != nullptr && n <= capacity;
    }
    void CapacitySet(std::int32_t n) noexcept { capacity = n; }

    void* data = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};

}  // namespace DataCache
