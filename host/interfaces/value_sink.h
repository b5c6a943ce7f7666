// Receiver of the values of one instance. The arrays are the caller's: a sink may swap the
// values out, taking over the references, or copy them.
#pragma once

#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"
#include "host/interfaces/value_fwd.h"

namespace DataCache {

class IValueSinkVq : public IUnknown {
public:
    // Once per attribute that holds values.
    virtual void AttributeValuesPut(IAttributeVq* attribute, ValueArrayVq& values) = 0;
    // Once per instance attribute, after InstanceAttributesBegin.
    virtual void InstanceAttributePut(const char16_t* name, ValueArrayVq& values) = 0;
    virtual void InstanceAttributesBegin() = 0;

protected:
    ~IValueSinkVq() = default;
};

}  // namespace DataCache
