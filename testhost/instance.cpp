/*
 * Implements reference-counted instances that pair an id with an entity, and keeps a registry of
 * those alive. Create makes the object with its first reference, and the constructor takes a
 * reference on the entity and registers the object. The Release that brings the count to 0 deletes
 * it, which undoes both. The registry is a ledger source, so leftover instances show up in the
 * leak check.
 */
#include "testhost/instance.h"

#include <unordered_set>

#include "foundation/string_base.h"
#include "host/error_code_throw.h"
#include "testhost/ledger.h"
#include "testhost/text.h"

namespace testhost {

namespace {

class Registry final : private detail::LeakSource {
public:
    std::unordered_set<Instance*> alive;

private:
    void LiveList(std::string& out) const override {
        for (Instance* instance : alive) {
            if (instance->SerialGet() <= detail::SerialBaseline()) continue;
            oq::rgo::String name;
            // Goes through the entity, which the instance's own reference keeps alive.
            instance->EntityNameGet(name);
            out += "live instance " + std::to_string(instance->IdGet()) + " of \"" +
                   Narrow(View(name)) + "\" with " + std::to_string(instance->RefsGet()) +
                   " reference(s)\n";
        }
    }
};

// Made on first use. Its LeakSource base registers with the ledger during construction, so the
// ledger is complete before the registry and is destroyed after it.
Registry& RegistryGet() {
    static Registry registry;
    return registry;
}

}  // namespace

Instance* Instance::Create(std::int64_t id, DataCache::IEntityVq* entity) {
    // Refused here because the constructor calls AddRef on the entity unchecked.
    if (entity == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrNullArgument);
    return new Instance(id, entity);
}

Instance::Instance(std::int64_t id, DataCache::IEntityVq* entity)
    : entity_(entity), id_(id), serial_(detail::SerialNext()) {
    entity_->AddRef();
    RegistryGet().alive.insert(this);
}

Instance::~Instance() {
    RegistryGet().alive.erase(this);
    entity_->Release();
}

DataCache::HRESULT Instance::QueryInterface(const DataCache::GUID& iid, void** out) {
    return DataCache::QueryAnswer(
        static_cast<DataCache::IPluginInstanceVq*>(this),
        iid == DataCache::IID_IPluginInstanceVq || iid == DataCache::IID_IUnknown, out);
}

std::uint32_t Instance::AddRef() { return ++count_; }

std::uint32_t Instance::Release() {
    if (--count_ != 0) return count_;
    delete this;
    return 0;
}

void Instance::NameGet(oq::rgo::String& name) { name = u""; }
std::int64_t Instance::IdGet() { return id_; }
void Instance::EntityNameGet(oq::rgo::String& name) { name = entity_->NameGet(); }
// The pointer comes without a reference of its own; a caller that keeps it beyond the instance
// must add one.
DataCache::IEntityVq* Instance::EntityGet() { return entity_; }
std::int32_t Instance::Reserved7() { return 0; }
std::uint64_t Instance::TagGet() { return tag_; }
void Instance::TagSet(std::uint64_t tag) { tag_ = tag; }

bool Instance::IsEqual(DataCache::IPluginInstanceVq* other) {
    return DataCache::InstanceEqual(id_, entity_, tag_, other);
}

std::size_t Instance::AliveCount() { return RegistryGet().alive.size(); }

}  // namespace testhost
