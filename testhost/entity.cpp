/*
 * Builds an entity's attributes and answers lookups over its chain of super types. The creation
 * and redeclaration methods fill a Shape and end in Add, which checks the name, stores the
 * attribute, enters it in the tree's name index and patches the resolved list. That list holds
 * inherited and own attributes in index order and is cached; stamps tell an entity when its super
 * type's list has changed. Index access reads the resolved list, while access by name walks the
 * super types through the tree's index.
 */
#include "testhost/entity.h"

#include "host/error_code_throw.h"
#include "testhost/model.h"
#include "testhost/text.h"
#include "testhost/tree.h"

namespace testhost {

using DataCache::ErrorCodeThrow;

namespace {

Attribute::Shape Occurring(std::uint32_t type, std::int64_t min, std::int64_t max) {
    Attribute::Shape shape;
    shape.type = type;
    shape.min = min;
    shape.max = max;
    return shape;
}

}  // namespace

Entity::Entity(Tree& tree, Model& model, const char16_t* name, Entity* super,
               std::uint32_t redeclare)
    : tree_(tree), model_(model), name_(name), super_(super), redeclare_(redeclare) {}

Entity::~Entity() = default;

// The list starts as a copy of the super type's, and own attributes are then placed in creation
// order. The recursion brings the super types up to date first; a stamp differing from the one
// recorded here means the copy is old. Without a super type 0 is compared, so a list once built
// stays valid and is only patched by Add.
const Entity::Resolved& Entity::ResolvedGet() {
    const Resolved* super = super_ != nullptr ? &super_->ResolvedGet() : nullptr;
    const std::uint64_t superStamp = super != nullptr ? super->stamp : 0;
    if (resolved_.built && resolved_.superStamp == superStamp) return resolved_;
    if (super != nullptr) {
        resolved_.list = super->list;
    } else {
        resolved_.list.clear();
    }
    for (std::size_t i = 0; i < attributes_.size(); ++i) Place(attributes_[i].get(), slots_[i]);
    resolved_.built = true;
    resolved_.superStamp = superStamp;
    resolved_.stamp = tree_.Stamp();
    return resolved_;
}

// Puts own at the index of slot, or at the end when slot is null or no longer in the list. With
// [a, b], placing c on b gives [a, c]; placing d without a slot then gives [a, c, d].
void Entity::Place(Attribute* own, Attribute* slot) {
    bool placed = false;
    if (slot != nullptr) {
        for (Attribute*& entry : resolved_.list) {
            if (entry == slot) {
                entry = own;
                placed = true;
                break;
            }
        }
    }
    if (!placed) resolved_.list.push_back(own);
}

// The nearest entity wins, so a restated name hides the inherited one. The search does not read
// the resolved list: if c has redeclared b, the name b still finds b.
Attribute* Entity::Lookup(std::u16string_view name) const {
    const auto [first, last] = tree_.attributesByName.equal_range(name);
    if (first == last) return nullptr;
    for (const Entity* entity = this; entity != nullptr; entity = entity->super_) {
        for (auto it = first; it != last; ++it)
            if (it->second->Owner() == entity) return it->second;
    }
    return nullptr;
}

Attribute* Entity::Add(const char16_t* name, const Attribute::Shape& shape) {
    tree_.CreationCheck();
    if (name == nullptr || *name == 0) ErrorCodeThrow(DataCache::cErrAttributeNotFound);
    const std::u16string_view key = View(name);
    const auto [first, last] = tree_.attributesByName.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second->Owner() == this) ErrorCodeThrow(DataCache::cErrAttributeExists);
    // Makes the list current, so that Place below can patch it with this one attribute.
    ResolvedGet();
    Attribute* slot = shape.base;
    // A name that is already inherited needs redeclare_, unless shape.base is that very attribute.
    // If base is y but the name x is inherited too, the new attribute takes the index of x, not of
    // y.
    Attribute* inherited = super_ != nullptr ? super_->Lookup(key) : nullptr;
    if (inherited != nullptr && inherited != shape.base) {
        if (redeclare_ == 0) ErrorCodeThrow(DataCache::cErrAttributeExists);
        slot = inherited;  // restated at the inherited attribute's index
    }
    // With room reserved first, the later push_back into slots_ cannot fail after attributes_ has
    // grown and leave the two out of step.
    slots_.reserve(attributes_.size() + 1);
    attributes_.push_back(std::make_unique<Attribute>(tree_, *this, name, shape));
    Attribute* attribute = attributes_.back().get();
    slots_.push_back(slot);
    tree_.attributesByName.emplace(View(attribute->Name()), attribute);
    try {
        Place(attribute, slot);
    } catch (...) {
        resolved_.built = false;  // rebuilt, with the new attribute, on the next use
        throw;
    }
    // A new stamp makes each sub type rebuild its copy when next asked.
    resolved_.stamp = tree_.Stamp();
    return attribute;
}

oq::rgo::String Entity::NameGet() {
    return name_;
}

std::int32_t Entity::AttributeCount() {
    return static_cast<std::int32_t>(ResolvedGet().list.size());
}

Attribute* Entity::AttributeGet(std::int32_t index) {
    const auto& list = ResolvedGet().list;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)];
}

Attribute* Entity::AttributeFind(const char16_t* name) {
    return Lookup(View(name));
}

Attribute* Entity::AttributeRedeclare(const char16_t* name, DataCache::IAttributeVq* base) {
    auto* baseAttribute = dynamic_cast<Attribute*>(base);
    if (baseAttribute == nullptr) ErrorCodeThrow(DataCache::cErrAttributeNotFound);
    // Shape carries type, occurrence, enumeration and target, but not the inverse, external mark
    // or defaults, so the new attribute starts without these.
    Attribute::Shape shape = baseAttribute->ShapeGet();
    shape.base = baseAttribute;
    return Add(name, shape);
}

Attribute* Entity::RelationRedeclare(const char16_t* name, const char16_t* baseName,
                                     DataCache::IEntityVq* target) {
    // The base must come from a super type; a null target keeps the one of the base.
    Attribute* base = super_ != nullptr ? super_->AttributeFind(baseName) : nullptr;
    if (base == nullptr) ErrorCodeThrow(DataCache::cErrAttributeNotFound);
    Attribute::Shape shape = base->ShapeGet();
    shape.base = base;
    if (target != nullptr) shape.target = target;
    return Add(name, shape);
}

Attribute* Entity::RelationCreate(const char16_t* name, DataCache::IEntityVq* target,
                                  std::int64_t min, std::int64_t max, std::uint32_t relationType) {
    if (target == nullptr) ErrorCodeThrow(DataCache::cErrEntityNotFound);
    Attribute::Shape shape = Occurring(9, min, max);
    shape.target = target;
    shape.relationType = relationType;
    return Add(name, shape);
}

Attribute* Entity::EnumAttributeCreate(const char16_t* name, DataCache::IEnumerationVq* enumeration,
                                       std::int64_t min, std::int64_t max) {
    auto* own = dynamic_cast<Enumeration*>(enumeration);
    if (own == nullptr) ErrorCodeThrow(DataCache::cErrEnumerationNotFound);
    Attribute::Shape shape = Occurring(8, min, max);
    shape.enumeration = own;
    return Add(name, shape);
}

Attribute* Entity::AttributeCreate(const char16_t* name, std::uint32_t type, std::int64_t min,
                                   std::int64_t max) {
    return Add(name, Occurring(type, min, max));
}

Entity* Entity::SuperTypeGet() {
    return super_;
}

Entity* Entity::BaseTypeGet() {
    // An entity of the base model is its own base type; elsewhere only a redeclaring entity has
    // one, its super type.
    if (model_.IsBase()) return this;
    return redeclare_ != 0 ? super_ : nullptr;
}

DataCache::IModelVq* Entity::ModelGet() {
    return &model_;
}

oq::rgo::String Entity::PropertyGet(const char16_t* name) {
    const auto found = properties_.find(std::u16string(View(name)));
    return found == properties_.end() ? oq::rgo::String() : found->second;
}

void Entity::PropertySet(const char16_t* name, const char16_t* text) {
    properties_[std::u16string(View(name))] = oq::rgo::String(text != nullptr ? text : u"");
}

std::int32_t Entity::KindGet() {
    return kind_;
}

DataCache::IModelVq* Entity::DefiningModelGet() {
    return model_.IsRoot() ? nullptr : &model_;
}

Attribute* Entity::AttributeRedeclareWithDefault(const char16_t* name,
                                                 DataCache::IAttributeVq* base,
                                                 const DataCache::ValueArrayVq& defaults) {
    Attribute* attribute = AttributeRedeclare(name, base);
    // The attribute is already in the entity here, and stays there if the copy throws.
    attribute->DefaultSet(defaults);
    return attribute;
}

Attribute* Entity::EnumAttributeCreateWithDefault(const char16_t* name,
                                                  DataCache::IEnumerationVq* enumeration,
                                                  std::int64_t min, std::int64_t max,
                                                  const DataCache::ValueArrayVq& defaults) {
    Attribute* attribute = EnumAttributeCreate(name, enumeration, min, max);
    attribute->DefaultSet(defaults);
    return attribute;
}

Attribute* Entity::AttributeCreateWithDefault(const char16_t* name, std::uint32_t type,
                                              std::int64_t min, std::int64_t max,
                                              const DataCache::ValueArrayVq& defaults) {
    Attribute* attribute = AttributeCreate(name, type, min, max);
    attribute->DefaultSet(defaults);
    return attribute;
}

Entity& Entity::KindSet(std::int32_t kind) noexcept {
    kind_ = kind;
    return *this;
}

Entity& Entity::AbstractSet() {
    PropertySet(DataCache::kPropertyAbstract, u"true");
    return *this;
}

}  // namespace testhost
