// An enumeration of the host's model: named items with i32 values, in order.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/unknown.h"

namespace DataCache {

class IEnumerationVq : public IUnknown {
public:
    virtual oq::rgo::String NameGet() = 0;
    // The item's name for an item name or an item's decimal value; throws otherwise.
    virtual oq::rgo::String ItemTextGet(const char16_t* text) = 0;
    virtual std::int32_t ItemCount() = 0;
    virtual oq::rgo::String ItemNameGet(std::int32_t index) = 0;
    virtual std::int32_t ItemValueGet(std::int32_t index) = 0;
    // value null: the previous item's value + 1 (0 for the first).
    virtual void ItemAdd(const char16_t* name, const std::int32_t* value) = 0;
    virtual bool BuiltInGet() = 0;
    virtual bool IncludedGet() = 0;
    // 0 when the text names no item.
    virtual std::int32_t ItemHas(const char16_t* text) = 0;

protected:
    ~IEnumerationVq() = default;
};

}  // namespace DataCache
