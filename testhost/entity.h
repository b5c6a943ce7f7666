// An entity of the test host's model. Attributes resolve through the supertype chain: the
// inherited ones first, a redeclared attribute in place of the one it redeclares, then the
// entity's own. Creations throw bare 51 for a name the entity already has and bare 35 for a
// missing base. On a redeclaring entity (redeclare flag 1) a creation under an inherited name
// that the entity has not made itself restates that attribute at its index; extensions throw
// bare 51 for it. A base redeclared under another name stays findable by its own name through
// AttributeFind (on the entity and its subtypes), without being listed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/string_base.h"
#include "host/interfaces/entity.h"
#include "testhost/attribute.h"
#include "testhost/counted.h"

namespace testhost {

class Model;
struct Tree;

class Entity final : public Counted<DataCache::IEntityVq> {
  public:
    Entity(Tree& tree, Model& model, const char16_t* name, Entity* super, std::uint32_t redeclare);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    ~Entity();

    oq::rgo::String NameGet() override;
    std::int32_t AttributeCount() override;
    Attribute* AttributeGet(std::int32_t index) override;
    Attribute* AttributeFind(const char16_t* name) override;
    // Copies type, occurrence, enumeration and target of the base.
    Attribute* AttributeRedeclare(const char16_t* name, DataCache::IAttributeVq* base) override;
    // The base is found by name in the supertype chain; a null target keeps the base's.
    Attribute* RelationRedeclare(const char16_t* name, const char16_t* baseName,
                                 DataCache::IEntityVq* target) override;
    Attribute* RelationCreate(const char16_t* name, DataCache::IEntityVq* target, std::int64_t min,
                              std::int64_t max, std::uint32_t relationType) override;
    Attribute* EnumAttributeCreate(const char16_t* name, DataCache::IEnumerationVq* enumeration,
                                   std::int64_t min, std::int64_t max) override;
    // Any type is accepted, 0 included.
    Attribute* AttributeCreate(const char16_t* name, std::uint32_t type, std::int64_t min,
                               std::int64_t max) override;
    Entity* SuperTypeGet() override;
    // The supertype when redeclared, the entity itself in the base model, null otherwise.
    Entity* BaseTypeGet() override;
    DataCache::IModelVq* ModelGet() override;
    // "" for a property never set.
    oq::rgo::String PropertyGet(const char16_t* name) override;
    void PropertySet(const char16_t* name, const char16_t* text) override;
    std::int32_t KindGet() override;
    // Null for the root's own entities, the defining model otherwise.
    DataCache::IModelVq* DefiningModelGet() override;
    Attribute* AttributeRedeclareWithDefault(const char16_t* name, DataCache::IAttributeVq* base,
                                             const DataCache::ValueArrayVq& defaults) override;
    Attribute* EnumAttributeCreateWithDefault(const char16_t* name,
                                              DataCache::IEnumerationVq* enumeration,
                                              std::int64_t min, std::int64_t max,
                                              const DataCache::ValueArrayVq& defaults) override;
    Attribute* AttributeCreateWithDefault(const char16_t* name, std::uint32_t type,
                                          std::int64_t min, std::int64_t max,
                                          const DataCache::ValueArrayVq& defaults) override;

    // Builder forms.
    Entity& KindSet(std::int32_t kind) noexcept;
    Entity& AbstractSet();
    Model& ModelOwner() const noexcept { return model_; }
    const oq::rgo::String& Name() const noexcept { return name_; }
    // The entity's own attributes, in creation order.
    const std::vector<std::unique_ptr<Attribute>>& OwnAttributes() const noexcept {
        return attributes_;
    }

  private:
    // The resolved list, kept up to date by the entity's own creations and rebuilt when the
    // supertype's list changed (its stamp differs from the one this list was built on).
    struct Resolved {
        bool built = false;
        std::uint64_t stamp = 0;
        std::uint64_t superStamp = 0;
        std::vector<Attribute*> list;
    };
    const Resolved& ResolvedGet();
    // The attribute of that name made by the entity or, failing that, by the nearest supertype:
    // the listed attributes and the bases redeclared under another name.
    Attribute* Lookup(std::u16string_view name) const;
    void Place(Attribute* own, Attribute* slot);
    Attribute* Add(const char16_t* name, const Attribute::Shape& shape);

    Tree& tree_;
    Model& model_;
    oq::rgo::String name_;
    Entity* super_;
    std::uint32_t redeclare_;
    std::int32_t kind_ = 0;
    std::unordered_map<std::u16string, oq::rgo::String> properties_;
    std::vector<std::unique_ptr<Attribute>> attributes_;
    // Per own attribute: the inherited attribute whose index it takes, or null.
    std::vector<Attribute*> slots_;
    Resolved resolved_;
};

}  // namespace testhost
