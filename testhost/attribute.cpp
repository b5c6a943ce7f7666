/*
 * Holds one attribute or relation of an entity: the shape given at construction stays fixed, while
 * inverse, external mark and defaults are set later. The getters hand out borrowed pointers to
 * objects held elsewhere, and DefaultGet a reference to the attribute's own copy. Errors leave
 * through ErrorCodeThrow.
 */
#include "testhost/attribute.h"

#include "host/error_code_throw.h"
#include "testhost/entity.h"
#include "testhost/text.h"
#include "testhost/tree.h"

namespace testhost {

using DataCache::ErrorCodeThrow;

Attribute::Attribute(Tree& tree, Entity& entity, const char16_t* name, const Shape& shape)
    : tree_(tree), entity_(entity), name_(name), shape_(shape) {}

oq::rgo::String Attribute::NameGet() {
    return name_;
}

std::uint32_t Attribute::DataTypeGet() {
    return shape_.type;
}

void Attribute::OccurrenceGet(std::int64_t& min, std::int64_t& max) {
    min = shape_.min;
    max = shape_.max;
}

Attribute* Attribute::BaseGet() {
    return shape_.base;
}

Enumeration* Attribute::EnumerationGet() {
    return shape_.enumeration;
}

DataCache::IEntityVq* Attribute::TargetGet(std::uint32_t& relationType) {
    relationType = shape_.relationType;
    return shape_.target;
}

DataCache::IAttributeVq* Attribute::InverseGet() {
    return inverse_;
}

// Finds the entity by name in the whole tree, then the relation on it or its super types through
// AttributeFind. Only this side is linked; the other relation needs its own call. inverse_ is
// written last, so a failed lookup keeps the earlier value.
void Attribute::InverseSet(const char16_t* targetEntityName, const char16_t* inverseName) {
    const auto found = tree_.entityByName.find(View(targetEntityName));
    if (found == tree_.entityByName.end()) ErrorCodeThrow(DataCache::cErrEntityNotFound);
    DataCache::IAttributeVq* inverse = found->second->AttributeFind(inverseName);
    if (inverse == nullptr) ErrorCodeThrow(DataCache::cErrAttributeNotFound);
    inverse_ = inverse;
}

DataCache::IEntityVq* Attribute::EntityGet() {
    return &entity_;
}

void Attribute::ExternalSet() {
    external_ = 1;
}

std::int32_t Attribute::ExternalGet() {
    return external_;
}

bool Attribute::DefaultHas() {
    return defaultHas_;
}

const DataCache::ValueArrayVq& Attribute::DefaultGet() {
    return defaults_;
}

void Attribute::DefaultSet(const DataCache::ValueArrayVq& defaults) {
    defaults_ = defaults;
    // A copy the host's memory could not hold comes back empty: refused as a host would.
    if (defaults_.CountGet() != defaults.CountGet()) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    // Reached only after the count check, so a refused copy never sets the flag.
    defaultHas_ = true;
}

void Attribute::DefaultDrop() noexcept {
    try {
        defaults_.Clear();
    } catch (...) {
        // No host object stored any more: the block is reported by the host's own check.
    }
}

}  // namespace testhost
