// The values of one instance, offered by the host.
#pragma once

#include <cstdint>

#include "host/interfaces/unknown.h"
#include "host/interfaces/value_fwd.h"

namespace DataCache {

class IValueSourceVq : public IUnknown {
public:
    // Fills the record with the next attribute's values: assigns ValueRecordVq(attribute, start,
    // count), then fills ValuesGet(). Non-zero while records remain, 0 when none are left.
    virtual std::int32_t ValueNext(ValueRecordVq& record) = 0;
    // The instance attributes when values of an existing instance are set.
    virtual void InstanceAttributesGet(oq::rgo::Vector<NamedValueVq>& attributes) = 0;
    // The instance attributes of a new instance; NewInstanceAttributesEnd follows once.
    virtual void NewInstanceAttributesGet(oq::rgo::Vector<NamedValueVq>& attributes) = 0;
    virtual std::int32_t NewInstanceAttributesEnd() = 0;

protected:
    ~IValueSourceVq() = default;
};

}  // namespace DataCache
