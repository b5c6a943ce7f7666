// An instance of an entity, as host and plugin hand it to each other.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"

namespace DataCache {

// {BAC3C832-D227-4055-810B-0AF6B9D93933}
inline constexpr GUID IID_IPluginInstanceVq = {0xBAC3C832, 0xD227, 0x4055,
                                               {0x81, 0x0B, 0x0A, 0xF6, 0xB9, 0xD9, 0x39, 0x33}};

class IPluginInstanceVq : public IUnknown {
public:
    virtual void NameGet(oq::rgo::String& name) = 0;
    virtual std::int64_t IdGet() = 0;
    virtual void EntityNameGet(oq::rgo::String& name) = 0;
    // The entity, without a new reference.
    virtual IEntityVq* EntityGet() = 0;
    virtual std::int32_t Reserved7() = 0;
    virtual std::uint64_t TagGet() = 0;
    virtual void TagSet(std::uint64_t tag) = 0;
    // Same id, same entity and, when both tags are non-zero, the same tag.
    virtual bool IsEqual(IPluginInstanceVq* other) = 0;

protected:
    ~IPluginInstanceVq() = default;
};

// The equality of instances, for every implementation: the other's id equals id, its entity is
// the same pointer and, when both tags are non-zero, the tags are equal. A null other is unequal
// and is asked nothing. Not transitive once tags are set: never hash or order by it.
inline bool InstanceEqual(std::int64_t id, IEntityVq* entity, std::uint64_t tag,
                          IPluginInstanceVq* other) {
    if (other == nullptr) return false;
    if (other->IdGet() != id || other->EntityGet() != entity) return false;
    const std::uint64_t otherTag = other->TagGet();
    return tag == 0 || otherTag == 0 || tag == otherTag;
}

}  // namespace DataCache
