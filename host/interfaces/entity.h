// An entity of the host's model. Creations return the new attribute; the pointers returned are
// borrowed. Failures are thrown as bare DataCache::cErrCodeVq codes.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"
#include "host/interfaces/value_fwd.h"

namespace DataCache {

// Relation types of RelationCreate and IAttributeVq::TargetGet.
inline constexpr std::uint32_t kRelationComposition = 1;
inline constexpr std::uint32_t kRelationAggregation = 2;

// The one property name the plugin sets.
inline constexpr const char16_t* kPropertyAbstract = u"abstract";

class IEntityVq : public IUnknown {
public:
    virtual oq::rgo::String NameGet() = 0;
    virtual std::int32_t AttributeCount() = 0;
    virtual IAttributeVq* AttributeGet(std::int32_t index) = 0;
    virtual IAttributeVq* AttributeFind(const char16_t* name) = 0;
    virtual IAttributeVq* AttributeRedeclare(const char16_t* name, IAttributeVq* base) = 0;
    virtual IAttributeVq* RelationRedeclare(const char16_t* name, const char16_t* baseName,
                                            IEntityVq* target) = 0;
    // min and max: occurrence, -1 for unbounded.
    virtual IAttributeVq* RelationCreate(const char16_t* name, IEntityVq* target, std::int64_t min,
                                         std::int64_t max, std::uint32_t relationType) = 0;
    virtual IAttributeVq* EnumAttributeCreate(const char16_t* name, IEnumerationVq* enumeration,
                                              std::int64_t min, std::int64_t max) = 0;
    virtual IAttributeVq* AttributeCreate(const char16_t* name, std::uint32_t type,
                                          std::int64_t min, std::int64_t max) = 0;
    virtual IEntityVq* SuperTypeGet() = 0;
    // The supertype of a redeclared entity, the entity itself when it is not written (base
    // model), null for an extension.
    virtual IEntityVq* BaseTypeGet() = 0;
    virtual IModelVq* ModelGet() = 0;
    virtual oq::rgo::String PropertyGet(const char16_t* name) = 0;
    virtual void PropertySet(const char16_t* name, const char16_t* text) = 0;
    // 1 when the entity's instances have no instance key.
    virtual std::int32_t KindGet() = 0;
    // The included model that defines the entity; null for the model's own entities.
    virtual IModelVq* DefiningModelGet() = 0;
    virtual IAttributeVq* AttributeRedeclareWithDefault(const char16_t* name, IAttributeVq* base,
                                                        const ValueArrayVq& defaults) = 0;
    virtual IAttributeVq* EnumAttributeCreateWithDefault(const char16_t* name,
                                                         IEnumerationVq* enumeration,
                                                         std::int64_t min, std::int64_t max,
                                                         const ValueArrayVq& defaults) = 0;
    virtual IAttributeVq* AttributeCreateWithDefault(const char16_t* name, std::uint32_t type,
                                                     std::int64_t min, std::int64_t max,
                                                     const ValueArrayVq& defaults) = 0;

protected:
    ~IEntityVq() = default;
};

}  // namespace DataCache
