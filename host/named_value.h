// One named value (an instance attribute): {value, first, second, name}, standard layout. The
// two u32 fields belong to the host: they are copied and swapped, never read; values the plugin
// builds carry 1 and 1. Lists live in oq::rgo::Vector<NamedValueVq>.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "host/interfaces/value_fwd.h"
#include "host/value_array.h"

namespace DataCache {

class NamedValueVq {
  public:
    // Empty value, 0, 0, empty name.
    NamedValueVq() = default;
    // An empty value of type `type`.
    NamedValueVq(const oq::rgo::String& name, std::uint32_t first, std::uint32_t second,
                 std::uint32_t type);
    NamedValueVq(const oq::rgo::String& name, std::uint32_t first, std::uint32_t second);
    // Deep copies of all four fields.
    NamedValueVq(const NamedValueVq& other) = default;
    NamedValueVq& operator=(const NamedValueVq& other) = default;
    // The name, then the value.
    ~NamedValueVq() = default;

    oq::rgo::String NameGet() const { return name; }
    ValueArrayVq& ValueGet() noexcept { return value; }
    const ValueArrayVq& ValueGet() const noexcept { return value; }
    // Exchanges all four fields.
    void swap(NamedValueVq& other) noexcept;

  private:
    friend struct ValueLayout;

    ValueArrayVq value;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    oq::rgo::String name;
};

}  // namespace DataCache
