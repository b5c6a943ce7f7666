// The shape of the values one write handles: a host type tag and the occurrence bounds.
#pragma once

#include <cstdint>

#include "host/interfaces/attribute.h"

namespace QRV {

struct ValueDescriptor {
    std::uint32_t type = 0;
    std::int64_t minOccurs = 0;
    // 1: a single value; any other value (-1 for unbounded included) a sequence.
    std::int64_t maxOccurs = -1;

    bool IsSingle() const noexcept { return maxOccurs == 1; }

    // {type, 0, 1} for a single value, {type, 0, -1} for a sequence.
    static ValueDescriptor Of(std::uint32_t type, bool single) noexcept {
        return ValueDescriptor{type, 0, single ? 1 : -1};
    }
    // The attribute's data type and occurrence bounds.
    static ValueDescriptor Of(DataCache::IAttributeVq& attribute) {
        ValueDescriptor descriptor;
        descriptor.type = attribute.DataTypeGet();
        attribute.OccurrenceGet(descriptor.minOccurs, descriptor.maxOccurs);
        return descriptor;
    }
};

}  // namespace QRV
