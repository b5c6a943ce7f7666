// One value request of the host: {values, start (from 1), count, attribute}, standard layout.
// The record does not count references on its attribute.
#pragma once

#include <cstdint>

#include "host/interfaces/model_fwd.h"
#include "host/interfaces/value_fwd.h"
#include "host/value_array.h"

namespace DataCache {

class ValueRecordVq {
  public:
    // Empty values, start 1, count 0, no attribute.
    ValueRecordVq() noexcept = default;
    // Empty values.
    ValueRecordVq(IAttributeVq* attribute, std::int32_t start, std::int32_t count) noexcept;
    // Both copy start, count and values and take the attribute through AttributeGet, so a record
    // without an attribute raises bare 21.
    ValueRecordVq(const ValueRecordVq& other);
    ValueRecordVq& operator=(const ValueRecordVq& other);
    // Clears the values.
    ~ValueRecordVq();

    // The attribute; bare 21 when there is none.
    IAttributeVq* AttributeGet() const;
    std::int32_t CountGet() const noexcept { return count; }
    // The start made zero-based: start - 1, or 0 when start < 1.
    std::int32_t StartIndexGet() const noexcept { return start < 1 ? 0 : start - 1; }
    ValueArrayVq& ValuesGet() noexcept { return values; }
    const ValueArrayVq& ValuesGet() const noexcept { return values; }

  private:
    friend struct ValueLayout;

    ValueArrayVq values;
    std::int32_t start = 1;
    std::int32_t count = 0;
    IAttributeVq* attribute = nullptr;
};

}  // namespace DataCache
