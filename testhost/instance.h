// A host instance {id, entity, tag, count}: what the host hands the plugin as
// DataCache::IPluginInstanceVq. It holds a reference on its entity. Every instance alive is in a
// registry, and those made since the last LeakCheckReset are listed by LeakCheck.
#pragma once

#include <cstdint>

#include "host/interfaces/entity.h"
#include "host/interfaces/plugin_instance.h"

namespace testhost {

class Instance final : public DataCache::IPluginInstanceVq {
public:
    // A new instance with count 1 and tag 0; the caller owns that reference.
    static Instance* Create(std::int64_t id, DataCache::IEntityVq* entity);

    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void NameGet(oq::rgo::String& name) override;
    std::int64_t IdGet() override;
    void EntityNameGet(oq::rgo::String& name) override;
    DataCache::IEntityVq* EntityGet() override;
    std::int32_t Reserved7() override;
    std::uint64_t TagGet() override;
    void TagSet(std::uint64_t tag) override;
    // Same id, same entity and, when both tags are non-zero, equal tags; null is unequal.
    bool IsEqual(DataCache::IPluginInstanceVq* other) override;

    std::uint32_t RefsGet() const noexcept { return count_; }
    std::uint64_t SerialGet() const noexcept { return serial_; }
    // The instances alive now.
    static std::size_t AliveCount();

private:
    Instance(std::int64_t id, DataCache::IEntityVq* entity);
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    DataCache::IEntityVq* entity_;
    std::int64_t id_;
    std::uint64_t tag_ = 0;
    std::uint32_t count_ = 1;
    std::uint64_t serial_;
};

}  // namespace testhost
