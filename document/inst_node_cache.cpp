#include "document/inst_node_cache.h"

#include <limits>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "codec/value_text.h"
#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/instance_adaptor.h"

namespace QRV {

namespace {

// Releases an element that never joined the document, unless dismissed.
class ElementRelease {
  public:
    explicit ElementRelease(xercesc::DOMElement* element) noexcept : element_(element) {}
    ElementRelease(const ElementRelease&) = delete;
    ElementRelease& operator=(const ElementRelease&) = delete;
    ~ElementRelease() {
        if (element_ != nullptr) element_->release();
    }
    void Dismiss() noexcept { element_ = nullptr; }

  private:
    xercesc::DOMElement* element_;
};

// The id of an `id` text. The usual form, "kor" and at most nine digits, is read here; every
// other text goes to the codec's reader, which gives the same value for the usual form.
std::int32_t IdTextParse(const XMLCh* text) {
    if (text != nullptr && text[0] == u'k' && text[1] == u'o' && text[2] == u'r') {
        std::int32_t value = 0;
        const XMLCh* at = text + 3;
        for (int digits = 0; digits < 9 && *at >= u'0' && *at <= u'9'; ++digits, ++at) {
            value = value * 10 + (*at - u'0');
        }
        if (*at == u'\0' && at != text + 3) return value;
    }
    return InstanceIdParse(text);
}

}  // namespace

InstNodeCache::InstNodeCache(DataCache::IModelVq* model, xercesc::DOMElement* data)
    : data_(data), model_(model) {
    if (model == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrInvalidModel);
    ids_.reserve(100);
    Build();
}

InstNodeCache::~InstNodeCache() = default;

void InstNodeCache::Build() {
    cursor_ = Cursor();
    if (data_ == nullptr) return;
    // Equal tag names share one pooled pointer within a document: the map of the element before
    // is reused while the pointer stays the same, and the texts are compared only when it
    // changes.
    const XMLCh* lastTag = nullptr;
    EntityIds* lastIds = nullptr;
    for (xercesc::DOMNode* node = data_->getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
        auto* element = static_cast<xercesc::DOMElement*>(node);
        const xercesc::DOMAttr* attribute = element->getAttributeNode(u"id");
        if (attribute == nullptr) {
            throw DataCache::ToIntMsgVq("InstNodeCache", 290, 28)
                << "An instance tag is missing an XML id attribute.";
        }
        const std::int32_t id = IdTextParse(attribute->getValue());
        const XMLCh* tag = element->getTagName();
        if (tag != lastTag) {
            const std::u16string_view name(tag);
            auto found = entities_.find(name);
            if (found == entities_.end()) found = entities_.emplace(name, EntityIds(&pool_)).first;
            lastIds = &found->second;
            lastTag = tag;
        }
        const auto [at, inserted] = ids_.try_emplace(id, element);
        if (!inserted) {
            // The earlier element leaves both maps.
            if (EntityIds* earlier = EntityIdsFind(at->second->getTagName())) earlier->erase(id);
            at->second = element;
        }
        lastIds->emplace_hint(lastIds->end(), id, element);
        const std::int64_t after = static_cast<std::int64_t>(id) + 1;
        if (after <= std::numeric_limits<std::int32_t>::max() &&
            static_cast<std::int32_t>(after) > static_cast<std::int32_t>(nextId_)) {
            nextId_ = static_cast<std::uint32_t>(after);
        }
    }
}

std::uint32_t InstNodeCache::NextIdGet() {
    for (;;) {
        const std::uint32_t candidate = nextId_++;
        if (candidate == 0 || ids_.contains(static_cast<std::int32_t>(candidate))) continue;
        return candidate;
    }
}

InstNodeCache::Created InstNodeCache::InstanceCreate(DataCache::IEntityVq* entity) {
    if (entity == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrNullArgument);
    const oq::rgo::String name = entity->NameGet();
    xercesc::DOMElement* element = data_->getOwnerDocument()->createElement(name.CStr());
    ElementRelease release(element);
    const auto id = static_cast<std::int32_t>(NextIdGet());
    const oq::rgo::String idText = InstanceIdFormat(id);
    element->setAttribute(u"id", idText.CStr());

    DataCache::IPluginInstanceVq* instance = DataCache::ToIPluginInstanceImp1::Create(id, entity);
    bool idIndexed = false;
    EntityIds* entityIds = nullptr;
    try {
        ids_.emplace(id, element);
        idIndexed = true;
        const std::u16string_view nameView(name.CStr(), name.Length());
        entityIds = EntityIdsFind(nameView);
        if (entityIds == nullptr) {
            entityIds = &entities_.emplace(nameView, EntityIds(&pool_)).first->second;
        }
        entityIds->emplace_hint(entityIds->end(), id, element);
        data_->appendChild(element);
    } catch (...) {
        if (entityIds != nullptr) entityIds->erase(id);
        if (idIndexed) ids_.erase(id);
        instance->Release();
        throw;
    }
    release.Dismiss();
    cursor_ = Cursor();
    return Created{instance, element};
}

bool InstNodeCache::IdOf(DataCache::IPluginInstanceVq* instance, std::int32_t& id) {
    if (instance == nullptr) return false;
    const std::int64_t wide = instance->IdGet();
    if (wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    id = static_cast<std::int32_t>(wide);
    return true;
}

xercesc::DOMElement* InstNodeCache::NodeGet(DataCache::IPluginInstanceVq* instance) const {
    std::int32_t id = 0;
    if (!IdOf(instance, id)) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    return ElementGet(id);
}

xercesc::DOMElement* InstNodeCache::ElementGet(std::int32_t id) const {
    const auto found = ids_.find(id);
    if (found == ids_.end()) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    return found->second;
}

xercesc::DOMElement* InstNodeCache::ElementFind(std::int32_t id) const noexcept {
    const auto found = ids_.find(id);
    return found != ids_.end() ? found->second : nullptr;
}

DataCache::IPluginInstanceVq* InstNodeCache::InstanceGet(const char16_t* entityName,
                                                         std::int32_t id) {
    DataCache::IEntityVq* entity = model_.Get()->EntityFind(entityName);
    if (entity == nullptr) return nullptr;
    const xercesc::DOMElement* element = ElementFind(id);
    if (element == nullptr) return nullptr;
    return DataCache::ToIPluginInstanceImp1::Create(id, entity);
}

DataCache::IPluginInstanceVq* InstNodeCache::InstanceGet(std::int32_t id) {
    const xercesc::DOMElement* element = ElementGet(id);
    DataCache::IEntityVq* entity = model_.Get()->EntityFind(element->getNodeName());
    if (entity == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    return DataCache::ToIPluginInstanceImp1::Create(id, entity);
}

InstNodeCache::EntityIds* InstNodeCache::EntityIdsFind(std::u16string_view name) {
    const auto found = entities_.find(name);
    return found != entities_.end() ? &found->second : nullptr;
}

const InstNodeCache::EntityIds* InstNodeCache::EntityIdsFind(std::u16string_view name) const {
    const auto found = entities_.find(name);
    return found != entities_.end() ? &found->second : nullptr;
}

void InstNodeCache::AdaptorsRelease(InstanceList& instances) noexcept {
    for (DataCache::IPluginInstanceVq** at = instances.Begin(); at != instances.End(); ++at) {
        (*at)->Release();
    }
    instances.Clear();
}

InstNodeCache::InstanceList& InstNodeCache::InstancesGet(InstanceList& instances,
                                                         DataCache::IEntityVq* entity) {
    return InstancesGet(instances, entity, 0, std::numeric_limits<std::uint32_t>::max());
}

InstNodeCache::InstanceList& InstNodeCache::InstancesGet(InstanceList& instances,
                                                         DataCache::IEntityVq* entity,
                                                         std::uint32_t start, std::uint32_t count) {
    instances.Clear();
    if (entity == nullptr) return instances;
    const oq::rgo::String name = entity->NameGet();
    const EntityIds* entityIds = EntityIdsFind(std::u16string_view(name.CStr(), name.Length()));
    if (entityIds == nullptr || start >= entityIds->size()) return instances;
    const std::size_t left = entityIds->size() - start;
    const auto n = static_cast<std::uint32_t>(left < count ? left : count);
    try {
        instances.Reserve(n);
        // Paging in order goes on from where the window before ended; otherwise the walk
        // starts from the nearer end.
        EntityIds::const_iterator at;
        if (cursor_.ids == entityIds && cursor_.position <= start) {
            at = cursor_.at;
            std::advance(at, start - cursor_.position);
        } else if (start > entityIds->size() / 2) {
            at = entityIds->end();
            std::advance(at, -static_cast<std::ptrdiff_t>(entityIds->size() - start));
        } else {
            at = entityIds->begin();
            std::advance(at, start);
        }
        for (std::uint32_t i = 0; i < n; ++i, ++at) {
            DataCache::IPluginInstanceVq* instance =
                DataCache::ToIPluginInstanceImp1::Create(at->first, entity);
            instances.PushBack(instance);  // room was reserved: it cannot fail
        }
        cursor_ = Cursor{entityIds, start + n, at};
    } catch (...) {
        AdaptorsRelease(instances);
        throw;
    }
    return instances;
}

std::uint64_t InstNodeCache::InstanceCountGet(DataCache::IEntityVq* entity) const {
    if (entity == nullptr) return 0;
    const oq::rgo::String name = entity->NameGet();
    const EntityIds* entityIds = EntityIdsFind(std::u16string_view(name.CStr(), name.Length()));
    return entityIds != nullptr ? entityIds->size() : 0;
}

void InstNodeCache::Remove(DataCache::IPluginInstanceVq* instance) {
    std::int32_t id = 0;
    if (!IdOf(instance, id)) DataCache::ErrorCodeThrow(DataCache::cErrInvalidKey);
    const auto found = ids_.find(id);
    if (found == ids_.end()) DataCache::ErrorCodeThrow(DataCache::cErrInvalidKey);
    xercesc::DOMElement* element = found->second;
    // The element's own entity map holds the id, whatever entity the instance names; the tag
    // is read before the element's memory is recycled.
    EntityIds* entityIds = EntityIdsFind(element->getTagName());
    cursor_ = Cursor();
    domHelper::NodeRemove(element);
    ids_.erase(found);
    if (entityIds != nullptr) entityIds->erase(id);
}

}  // namespace QRV
