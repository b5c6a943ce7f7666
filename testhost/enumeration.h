// An enumeration of the test host's model: named items with i32 values in the order added.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/string_base.h"
#include "host/interfaces/enumeration.h"
#include "testhost/counted.h"

namespace testhost {

class Model;
struct Tree;

class Enumeration final : public Counted<DataCache::IEnumerationVq> {
public:
    Enumeration(Tree& tree, Model& model, const char16_t* name);
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;
    ~Enumeration() = default;

    oq::rgo::String NameGet() override;
    // An item name or an item's decimal value gives the item's name; anything else bare 27.
    oq::rgo::String ItemTextGet(const char16_t* text) override;
    std::int32_t ItemCount() override;
    // Bare 27 for an index out of range.
    oq::rgo::String ItemNameGet(std::int32_t index) override;
    std::int32_t ItemValueGet(std::int32_t index) override;
    // Without a value: the previous value + 1, 0 for the first. A duplicate name is bare 51.
    void ItemAdd(const char16_t* name, const std::int32_t* value) override;
    bool BuiltInGet() override;
    bool IncludedGet() override;
    std::int32_t ItemHas(const char16_t* text) override;

    // Builder forms.
    Enumeration& Item(const char16_t* name);
    Enumeration& Item(const char16_t* name, std::int32_t value);
    Model& ModelOwner() const noexcept { return model_; }
    const oq::rgo::String& Name() const noexcept { return name_; }

private:
    struct Entry {
        oq::rgo::String name;
        std::int32_t value;
    };
    const Entry& ItemAt(std::int32_t index) const;

    Tree& tree_;
    Model& model_;
    oq::rgo::String name_;
    std::vector<std::unique_ptr<Entry>> items_;  // stable names for the map's keys
    std::unordered_map<std::u16string_view, std::int32_t> indexByName_;
};

}  // namespace testhost
