// A model of the test host: the root, a sub-model made by IncludeAdd, or the built-in base
// model. A model sees its own entities and enumerations, those of every model it includes
// (transitively) and the base model's; names are unique in the whole tree. The root owns the
// tree through RootModel (testhost/root_model.h).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_base.h"
#include "host/interfaces/model.h"
#include "testhost/counted.h"
#include "testhost/entity.h"
#include "testhost/enumeration.h"
#include "testhost/tree.h"

namespace testhost {

enum class ModelKind { Root, Included, Base };

class Model final : public Counted<DataCache::IModelVq>, public DataCache::IKorInfoVq {
  public:
    Model(Tree& tree, ModelKind kind, const char16_t* name, const char16_t* namespaceUri);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() = default;

    // IUnknown of both interfaces: one count. IKorInfoVq unless refused (InfoRefuse).
    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    std::int32_t EntityCount() override;
    Entity* EntityGet(std::int32_t index) override;
    // Bare 31 on a miss.
    Entity* EntityGetByName(const char16_t* name) override;
    // Null on a miss.
    Entity* EntityFind(const char16_t* name) override;
    // Bare 50 for a name the tree has.
    Entity* EntityCreate(const char16_t* name, DataCache::IEntityVq* supertype,
                         std::uint32_t redeclare) override;
    std::int32_t EnumerationCount() override;
    Enumeration* EnumerationGet(std::int32_t index) override;
    // Bare 27 on a miss.
    Enumeration* EnumerationGetByName(const char16_t* name) override;
    // Bare 50 for a name the tree has.
    Enumeration* EnumerationCreate(const char16_t* name) override;
    // Attaches the base model once; bare 17 for another URI.
    void BaseModelAdd(const char16_t* uri, const char16_t* bits) override;
    // Null when declined (see IncludeDecline).
    Model* IncludeAdd(const char16_t* name, const char16_t* uri) override;
    // Whether the base model is attached and uri names it (without case).
    bool BaseModelHas(const char16_t* uri) override;
    std::int32_t IncludedModelCount() override;
    Model* IncludedModelGet(std::int32_t index) override;
    oq::rgo::String NamespaceUriGet() override;

    // IKorInfoVq: the directory set on the root, ending in the native separator.
    oq::rgo::String ModelDirectoryGet() override;

    // Builder forms and switches. The switches act on the whole tree.
    Model& NamespaceUriSet(const char16_t* uri);
    Model& ModelDirectorySet(const char16_t* directory);
    Model& BaseModelAttach();  // BaseModelAdd(kBaseModelUri, "64")
    Model* BaseModelGet() const noexcept { return tree_.base; }
    // The next n creations (entity, enumeration, attribute, item) throw code.
    void CreateFailNext(std::int32_t n, std::uint32_t code) noexcept;
    void IncludeDeclineSet(IncludeDecline decline) noexcept;
    // QueryInterface refuses IKorInfoVq.
    void InfoRefuse(bool refuse) noexcept;

    bool IsRoot() const noexcept { return kind_ == ModelKind::Root; }
    bool IsBase() const noexcept { return kind_ == ModelKind::Base; }
    const oq::rgo::String& Name() const noexcept { return name_; }
    // Whether entities and enumerations defined by `definer` are visible here.
    bool Sees(const Model& definer) const;
    std::uint32_t InfoRefsGet() const noexcept { return RefsGet(); }

  private:
    // What the model sees of all, in creation order; cached until the tree's layout changes.
    template <class Item>
    struct VisibleCache {
        std::uint64_t layout = ~std::uint64_t{0};
        std::vector<Item*> items;
    };
    template <class Item>
    const std::vector<Item*>& Visible(const std::vector<std::unique_ptr<Item>>& all,
                                      VisibleCache<Item>& cache) const;

    Tree& tree_;
    ModelKind kind_;
    oq::rgo::String name_;
    oq::rgo::String uri_;
    oq::rgo::String directory_;
    std::vector<Model*> included_;  // made by IncludeAdd (and the base model for the root)
    std::vector<Model*> links_;     // every model this one sees through an include
    mutable VisibleCache<Entity> visibleEntities_;
    mutable VisibleCache<Enumeration> visibleEnumerations_;
};

}  // namespace testhost
