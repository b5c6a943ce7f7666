// An attribute or relation of a test-host entity.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "host/interfaces/attribute.h"
#include "host/value_array.h"
#include "testhost/counted.h"
#include "testhost/enumeration.h"

namespace testhost {

class Entity;
struct Tree;

class Attribute final : public Counted<DataCache::IAttributeVq> {
  public:
    // What an attribute is made of; the entity's creation operations fill it.
    struct Shape {
        std::uint32_t type = 0;
        std::int64_t min = 0;
        std::int64_t max = 1;
        Attribute* base = nullptr;
        Enumeration* enumeration = nullptr;
        DataCache::IEntityVq* target = nullptr;
        std::uint32_t relationType = 0;
    };

    Attribute(Tree& tree, Entity& entity, const char16_t* name, const Shape& shape);
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    ~Attribute() = default;

    oq::rgo::String NameGet() override;
    std::uint32_t DataTypeGet() override;
    void OccurrenceGet(std::int64_t& min, std::int64_t& max) override;
    Attribute* BaseGet() override;
    Enumeration* EnumerationGet() override;
    DataCache::IEntityVq* TargetGet(std::uint32_t& relationType) override;
    DataCache::IAttributeVq* InverseGet() override;
    // Unknown entity: bare 31; unknown relation of it: bare 35.
    void InverseSet(const char16_t* targetEntityName, const char16_t* inverseName) override;
    DataCache::IEntityVq* EntityGet() override;
    void ExternalSet() override;
    std::int32_t ExternalGet() override;
    bool DefaultHas() override;
    const DataCache::ValueArrayVq& DefaultGet() override;

    // A copy of the defaults in host memory, freed with the model; bare 81 when the memory is
    // refused.
    void DefaultSet(const DataCache::ValueArrayVq& defaults);
    const Shape& ShapeGet() const noexcept { return shape_; }
    const oq::rgo::String& Name() const noexcept { return name_; }
    const Entity* Owner() const noexcept { return &entity_; }
    // Frees the defaults now (a model kept alive for its leaks).
    void DefaultDrop() noexcept;

  private:
    Tree& tree_;
    Entity& entity_;
    oq::rgo::String name_;
    Shape shape_;
    DataCache::IAttributeVq* inverse_ = nullptr;
    std::int32_t external_ = 0;
    bool defaultHas_ = false;
    DataCache::ValueArrayVq defaults_;
};

}  // namespace testhost
