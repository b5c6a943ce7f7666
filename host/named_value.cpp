/*
 * Builds named values and swaps them field by field; the swap covers the value, both numbers and
 * the name, so a field added to the class has to be exchanged there as well.
 */
#include "host/named_value.h"

#include <utility>

namespace DataCache {

NamedValueVq::NamedValueVq(const oq::rgo::String& name, std::uint32_t first, std::uint32_t second,
                           std::uint32_t type)
    : value(type, 0, nullptr, true), first(first), second(second), name(name) {}

NamedValueVq::NamedValueVq(const oq::rgo::String& name, std::uint32_t first, std::uint32_t second)
    : first(first), second(second), name(name) {}

void NamedValueVq::swap(NamedValueVq& other) noexcept {
    value.swap(other.value);
    std::swap(first, other.first);
    std::swap(second, other.second);
    name.Swap(other.name);
}

}  // namespace DataCache
