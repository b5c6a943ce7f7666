// An attribute or relation of a host entity. The pointers returned are borrowed.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"
#include "host/interfaces/value_fwd.h"

namespace DataCache {

class IAttributeVq : public IUnknown {
public:
    virtual oq::rgo::String NameGet() = 0;
    // The host type tag: 9 for a relation, 8 for an enumeration attribute.
    virtual std::uint32_t DataTypeGet() = 0;
    // -1 for unbounded.
    virtual void OccurrenceGet(std::int64_t& min, std::int64_t& max) = 0;
    virtual IAttributeVq* BaseGet() = 0;
    virtual IEnumerationVq* EnumerationGet() = 0;
    virtual IEntityVq* TargetGet(std::uint32_t& relationType) = 0;
    virtual IAttributeVq* InverseGet() = 0;
    virtual void InverseSet(const char16_t* targetEntityName, const char16_t* inverseName) = 0;
    virtual IEntityVq* EntityGet() = 0;
    // Marks the values as stored in bulk files.
    virtual void ExternalSet() = 0;
    // Non-zero when the values are stored in bulk files.
    virtual std::int32_t ExternalGet() = 0;
    virtual bool DefaultHas() = 0;
    // Valid while the attribute lives.
    virtual const ValueArrayVq& DefaultGet() = 0;

protected:
    ~IAttributeVq() = default;
};

}  // namespace DataCache
