// The index of the instance elements under the header's data element: by id (all instances)
// and by entity (the element's tag name, ascending ids). It hands out new ids, makes and
// removes instance elements, and resolves instance references for the value codec. Nothing
// else changes the data element's children while the index lives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include <xercesc/dom/DOMElement.hpp>

#include "codec/inst_cache.h"
#include "foundation/vector.h"
#include "host/interface_holder.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/model.h"
#include "host/interfaces/plugin_instance.h"

namespace QRV {

class InstNodeCache : public IInstCache {
  public:
    struct Created {
        DataCache::IPluginInstanceVq* instance;  // count 1, owned by the caller
        xercesc::DOMElement* element;
    };
    using InstanceList = oq::rgo::Vector<DataCache::IPluginInstanceVq*>;

    // Bare 42 without a model; builds the index from the data element's children.
    InstNodeCache(DataCache::IModelVq* model, xercesc::DOMElement* data);
    InstNodeCache(const InstNodeCache&) = delete;
    InstNodeCache& operator=(const InstNodeCache&) = delete;
    ~InstNodeCache();

    // Indexes every element child of the data element. An element without `id` gives the
    // located 28; an id text without the "kor" prefix bare 28. A later element with an id seen
    // before takes its place (the earlier stays in the document, unindexed).
    void Build();
    // A new element of the entity with a new id, appended to the data element, and a new adaptor
    // for it. Bare 22 for a null entity; a name that is no XML name raises the DOM's
    // DOMException. Either everything is done or nothing is changed.
    Created InstanceCreate(DataCache::IEntityVq* entity);
    // The instance's element; bare 34 when the index does not hold its id.
    xercesc::DOMElement* NodeGet(DataCache::IPluginInstanceVq* instance) const;
    // A new adaptor for (id, the named entity); null when the model has no such entity or no
    // instance has the id. The element's own entity is not compared.
    DataCache::IPluginInstanceVq* InstanceGet(const char16_t* entityName, std::int32_t id);
    // A new adaptor for the id, with the entity named like its element; bare 34 when the id is
    // not indexed or the model has no such entity.
    DataCache::IPluginInstanceVq* InstanceGet(std::int32_t id) override;
    // The entity's instances, ascending ids, each a new adaptor. On a failure the vector is
    // left empty and the adaptors made are released.
    InstanceList& InstancesGet(InstanceList& instances, DataCache::IEntityVq* entity);
    // The same for the ids from the start-th (0-based), at most count of them.
    InstanceList& InstancesGet(InstanceList& instances, DataCache::IEntityVq* entity,
                               std::uint32_t start, std::uint32_t count);
    std::uint64_t InstanceCountGet(DataCache::IEntityVq* entity) const;
    // Removes the instance's element from the document and the index; bare 16 when the index
    // does not hold its id.
    void Remove(DataCache::IPluginInstanceVq* instance);
    // A new id: never 0 and none the index holds.
    std::uint32_t NextIdGet();

    // The element of an id: bare 34 / null when it is not indexed.
    xercesc::DOMElement* ElementGet(std::int32_t id) const;
    xercesc::DOMElement* ElementFind(std::int32_t id) const noexcept;

    // For tests: the candidate of the next id.
    void NextIdSet(std::uint32_t next) noexcept { nextId_ = next; }

  private:
    using EntityIds = std::pmr::map<std::int32_t, xercesc::DOMElement*>;
    using EntityIndex = std::map<std::u16string, EntityIds, std::less<>>;

    // The instance's id when it is an i32; false otherwise (a null instance included).
    static bool IdOf(DataCache::IPluginInstanceVq* instance, std::int32_t& id);
    EntityIds* EntityIdsFind(std::u16string_view name);
    const EntityIds* EntityIdsFind(std::u16string_view name) const;
    void AdaptorsRelease(InstanceList& instances) noexcept;

    xercesc::DOMElement* data_;
    std::uint32_t nextId_ = 1;
    // The nodes of both indexes come from one pool of the index's own: building and growing
    // cost the same whatever state the process heap is in.
    std::pmr::unsynchronized_pool_resource pool_;
    std::pmr::unordered_map<std::int32_t, xercesc::DOMElement*> ids_{&pool_};
    EntityIndex entities_;
    DataCache::InterfaceHolder<DataCache::IModelVq> model_;
    // Where the last window of a listing ended, so that paging through an entity's instances
    // in order costs O(1) per window to find its start; every change of the index forgets it.
    struct Cursor {
        const EntityIds* ids = nullptr;
        std::uint32_t position = 0;
        EntityIds::const_iterator at;
    };
    Cursor cursor_;
};

}  // namespace QRV
