// The state one model tree shares: every model, entity and enumeration of the root, its
// sub-models and the base model, the name maps, and the fault switches.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/host_error_code.h"

namespace testhost {

class Model;
class Entity;
class Enumeration;
class Attribute;

// When IncludeAdd declines: never, always, or when a model of that URI (compared without
// case) is already part of the tree. A declined duplicate stays visible to the includer.
enum class IncludeDecline { Never, Always, Duplicate };

struct Tree {
    Tree();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Throws the armed code while creation faults remain (entities, enumerations, attributes,
    // items).
    void CreationCheck();
    // A new stamp for an entity's attribute list that changed: its subtypes see that the list
    // they were built on is no longer the one their supertype has, and rebuild theirs.
    std::uint64_t Stamp() noexcept { return ++generation; }
    // Bumped whenever an entity, an enumeration or an include is added, so that sub-models
    // rebuild the lists of what they see.
    void LayoutChanged() noexcept { ++layout; }

    Model* root = nullptr;
    Model* base = nullptr;
    std::vector<std::unique_ptr<Model>> models;              // the root first
    std::vector<std::unique_ptr<Entity>> entities;           // in creation order
    std::vector<std::unique_ptr<Enumeration>> enumerations;  // in creation order
    std::unordered_map<std::u16string_view, Entity*> entityByName;
    std::unordered_map<std::u16string_view, Enumeration*> enumerationByName;
    // Every attribute under its name, whichever entity made it.
    std::unordered_multimap<std::u16string_view, Attribute*> attributesByName;
    std::uint64_t generation = 0;
    std::uint64_t layout = 0;

    std::int32_t createFaults = 0;
    DataCache::cErrCodeVq createFaultCode = DataCache::cErrIllegalNamespace;
    IncludeDecline includeDecline = IncludeDecline::Duplicate;
    bool infoRefused = false;
};

}  // namespace testhost
