// The instance the plugin hands to the host: a reference-counted object over an entity and an
// instance id.
#pragma once

#include <cstdint>

#include "host/interface_holder.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/plugin_instance.h"

namespace DataCache {

class ToIPluginInstanceImp1 final : public IPluginInstanceVq {
public:
    // A new adaptor with count 1 and tag 0, holding a reference on the entity. Allocated with
    // the ordinary allocator: bare 81 when that fails, bare 22 for a null entity.
    static ToIPluginInstanceImp1* Create(std::int64_t id, IEntityVq* entity);

    // Builds the adaptor in storage the caller provides; bare 22 for a null entity.
    ToIPluginInstanceImp1(std::int64_t id, IEntityVq* entity);
    ToIPluginInstanceImp1(const ToIPluginInstanceImp1&) = delete;
    ToIPluginInstanceImp1& operator=(const ToIPluginInstanceImp1&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    void NameGet(oq::rgo::String& name) override;
    std::int64_t IdGet() override;
    void EntityNameGet(oq::rgo::String& name) override;
    IEntityVq* EntityGet() override;
    std::int32_t Reserved7() override;
    std::uint64_t TagGet() override;
    void TagSet(std::uint64_t tag) override;
    // Same id, same entity pointer and, when both tags are non-zero, equal tags. A null other
    // is unequal.
    bool IsEqual(IPluginInstanceVq* other) override;

    // Storage comes from the ordinary allocator (see Create).
    static void operator delete(void* storage) noexcept;

private:
    ~ToIPluginInstanceImp1() = default;

    InterfaceHolder<IEntityVq> entity_;
    std::int64_t id_;
    std::uint64_t tag_ = 0;
    std::uint32_t count_ = 1;
};

}  // namespace DataCache
