/*
 * Gives the host a counted object that joins an entity to an instance id. Create hands it out with
 * one count, which the caller gives back through Release; the last Release destroys the object and
 * frees its storage through the class's own operator delete. The id and the entity stay fixed,
 * while the tag can change and takes part in IsEqual.
 */
#include "host/instance_adaptor.h"

#include <new>

#include "foundation/string_base.h"
#include "host/error_code_throw.h"
#include "platform/alloc.h"

namespace DataCache {

ToIPluginInstanceImp1* ToIPluginInstanceImp1::Create(std::int64_t id, IEntityVq* entity) {
    void* storage = oq::platform::Alloc(sizeof(ToIPluginInstanceImp1));
    if (storage == nullptr) ErrorCodeThrow(cErrOutOfMemory);
    try {
        return ::new (storage) ToIPluginInstanceImp1(id, entity);
    } catch (...) {
        // Placement new does not free the storage when the constructor throws, as it does for a
        // null entity.
        oq::platform::Free(storage);
        throw;
    }
}

ToIPluginInstanceImp1::ToIPluginInstanceImp1(std::int64_t id, IEntityVq* entity)
    : entity_(entity), id_(id) {
    if (entity == nullptr) ErrorCodeThrow(cErrNullArgument);
}

void ToIPluginInstanceImp1::operator delete(void* storage) noexcept {
    oq::platform::Free(storage);
}

HRESULT ToIPluginInstanceImp1::QueryInterface(const GUID& iid, void** out) {
    return QueryAnswer(static_cast<IPluginInstanceVq*>(this),
                       iid == IID_IPluginInstanceVq || iid == IID_IUnknown, out);
}

std::uint32_t ToIPluginInstanceImp1::AddRef() { return ++count_; }

std::uint32_t ToIPluginInstanceImp1::Release() {
    if (--count_ != 0) return count_;
    // The object is gone after this, so the result below is a literal and not count_.
    delete this;
    return 0;
}

void ToIPluginInstanceImp1::NameGet(oq::rgo::String& name) { name = u""; }

std::int64_t ToIPluginInstanceImp1::IdGet() { return id_; }

void ToIPluginInstanceImp1::EntityNameGet(oq::rgo::String& name) {
    name = entity_.Get()->NameGet();
}

IEntityVq* ToIPluginInstanceImp1::EntityGet() { return entity_.Get(); }

std::int32_t ToIPluginInstanceImp1::Reserved7() { return 0; }

std::uint64_t ToIPluginInstanceImp1::TagGet() { return tag_; }

void ToIPluginInstanceImp1::TagSet(std::uint64_t tag) { tag_ = tag; }

bool ToIPluginInstanceImp1::IsEqual(IPluginInstanceVq* other) {
    return InstanceEqual(id_, entity_.Get(), tag_, other);
}

}  // namespace DataCache
