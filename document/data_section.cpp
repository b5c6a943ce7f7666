/*
 * Creates, deletes and looks up the instances under a data element. Finding an element goes
 * through the index, while the values are written as child elements named after their attributes,
 * either inline through the codec or in blocks owned by the include. Creation asks the index for
 * an empty element first, then fills it from the source, and undoes blocks, index entry and
 * reference if a step throws. Every walk relies on one convention: a child element with the
 * external attribute keeps its values in the block it names, so a block has to go before the
 * element naming it.
 */
#include "document/data_section.h"

#include <new>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "document/instance_attributes.h"
#include "document/sourced_values.h"
#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/value_record.h"
#include "platform/alloc.h"

namespace QRV {

namespace {

// Its presence on a value element marks the values as kept in a block, and its text is the block
// id handed to the include.
constexpr const char16_t* kExternal = u"external";

// Releases an instance-attribute object at the end of a scope.
class AttributesHolder {
  public:
    explicit AttributesHolder(IInstanceAttributes* attributes) noexcept : attributes_(attributes) {}
    AttributesHolder(const AttributesHolder&) = delete;
    AttributesHolder& operator=(const AttributesHolder&) = delete;
    ~AttributesHolder() { attributes_->Release(); }
    IInstanceAttributes* operator->() const noexcept { return attributes_; }

  private:
    IInstanceAttributes* attributes_;
};

}  // namespace

ToData* ToData::Create(DataCache::IModelVq* model, DataCache::Logging::ILog* log,
                       xercesc::DOMElement* data, IInclude* include, std::uint32_t bulkMode,
                       const std::uint8_t* forcedReadOnly) {
    // Raw storage from the platform allocator, paired with the class's operator delete, so that
    // the delete in Release returns it to the same allocator.
    void* storage = oq::platform::Alloc(sizeof(ToData));
    if (storage == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    try {
        // A null forcedReadOnly pointer counts as 0, which leaves strings as they were read.
        return ::new (storage) ToData(model, log, data, include, bulkMode,
                                      forcedReadOnly != nullptr ? *forcedReadOnly : 0);
    } catch (...) {
        // A throwing constructor has already destroyed its finished members, so only the raw
        // storage is left to free.
        oq::platform::Free(storage);
        throw;
    }
}

ToData* ToData::Create(DataCache::IModelVq* model, DataCache::Logging::ILog* log,
                       xercesc::DOMElement* data) {
    const std::uint8_t forcedReadOnly = 0;
    // The XML bulk mode keeps new values away from the null include. An element that already names
    // a block still ends in the error of IncludeGet.
    return Create(model, log, data, nullptr, kBulkModeXml, &forcedReadOnly);
}

ToData::ToData(DataCache::IModelVq* model, DataCache::Logging::ILog* log, xercesc::DOMElement* data,
               IInclude* include, std::uint32_t bulkMode, std::uint8_t forcedReadOnly)
    : data_(data),
      index_(model, data),
      include_(include),
      bulkMode_(bulkMode),
      codec_(log),
      forcedReadOnly_(forcedReadOnly) {}

void ToData::operator delete(void* storage) noexcept {
    oq::platform::Free(storage);
}

std::uint32_t ToData::AddRef() {
    return ++count_;
}

std::uint32_t ToData::Release() {
    // The count starts at 1 for the creator, so one Release without any AddRef deletes the object.
    // After the delete no member may be read, hence the literal 0.
    if (--count_ != 0) return count_;
    delete this;
    return 0;
}

IInclude& ToData::IncludeGet() const {
    if (include_ == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrInternal);
    return *include_;
}

// Children without the external attribute are inline values and are passed over. The quiet form
// serves the undo: it goes on after a failed block, tolerates a null include and ignores
// removeElements.
void ToData::BlocksDelete(xercesc::DOMElement* instanceElement, bool removeElements, bool quiet) {
    xercesc::DOMElement* child = domHelper::FirstChildElementGet(instanceElement);
    while (child != nullptr) {
        // Taken before the child may be unlinked, since a removed node no longer leads to its
        // sibling.
        xercesc::DOMElement* next = domHelper::NextSiblingElement(child);
        const XMLCh* block = domHelper::AttributeValueGet(child, kExternal);
        if (block != nullptr) {
            if (quiet) {
                try {
                    if (include_ != nullptr) include_->BlockDelete(oq::rgo::String(block));
                } catch (...) {
                    // The error that started the undo is the one reported.
                }
            } else {
                IncludeGet().BlockDelete(oq::rgo::String(block));
                // Each element goes right after its own block. If the second of three blocks
                // fails, the first value is gone completely, and the other two elements still name
                // their blocks.
                if (removeElements) domHelper::NodeRemove(child);
            }
        }
        child = next;
    }
}

DataCache::IPluginInstanceVq* ToData::InstanceCreate(DataCache::IEntityVq* entity,
                                                     DataCache::IValueSourceVq* source) {
    InstNodeCache::Created created{nullptr, nullptr};
    try {
        // A failure here needs no undo in this method, because no element or instance has been
        // handed back yet.
        created = index_.InstanceCreate(entity);
    } catch (const xercesc::DOMException&) {
        DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    }
    bool domFailure = false;
    try {
        try {
            if (source != nullptr) {
                for (;;) {
                    // A new record in each round keeps values of the previous attribute out of the
                    // next one.
                    SourcedRecord sourced;
                    DataCache::ValueRecordVq& record = sourced.record;
                    if (source->ValueNext(record) == 0) break;
                    // An attribute without values gets no element, so it later reads as absent.
                    if (record.ValuesGet().CountGet() < 1) continue;
                    const oq::rgo::String name = record.AttributeGet()->NameGet();
                    ValueWrite(domHelper::ChildElementAppend(created.element, name.CStr()), record);
                }
                SourcedAttributes attributes;
                // The named attributes are fetched only after ValueNext has returned 0, and the
                // end call follows once the list is filled.
                source->NewInstanceAttributesGet(attributes.list);
                source->NewInstanceAttributesEnd();
                // The holder gives the object back even when AttributesSet throws. It points at
                // codec_, so it must not outlive this section.
                AttributesHolder holder(ToInstanceAttributes::Create(created.element, &codec_));
                holder->AttributesSet(attributes.list);
            }
        } catch (const xercesc::DOMException&) {
            // Only noted here, so that the outer handler runs the same undo for every kind of
            // error and translates this one afterwards.
            domFailure = true;
            throw;
        }
    } catch (...) {
        // Blocks first, while the elements still name them. The elements can stay, as removing the
        // instance from the index takes the whole element away.
        BlocksDelete(created.element, false, true);
        try {
            index_.Remove(created.instance);
        } catch (...) {
            // The error that started the undo is the one reported.
        }
        // The caller never receives the instance, so its reference is dropped here.
        created.instance->Release();
        if (domFailure) DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
        throw;
    }
    return created.instance;
}

// The caller keeps its reference to the instance. When a block cannot be deleted, the error leaves
// before the index is touched, so the instance stays registered with its remaining values.
void ToData::InstanceDelete(DataCache::IPluginInstanceVq* instance) {
    xercesc::DOMElement* element = index_.NodeGet(instance);
    try {
        BlocksDelete(element, true, false);
        index_.Remove(instance);
    } catch (const xercesc::DOMException&) {
        DataCache::ErrorCodeThrow(DataCache::cErrInstanceNotFound);
    }
}

std::uint64_t ToData::InstanceCountGet(DataCache::IEntityVq* entity) {
    return index_.InstanceCountGet(entity);
}

oq::rgo::Vector<DataCache::IPluginInstanceVq*>& ToData::InstancesGet(
    oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances, DataCache::IEntityVq* entity) {
    return index_.InstancesGet(instances, entity);
}

oq::rgo::Vector<DataCache::IPluginInstanceVq*>& ToData::InstancesWindowGet(
    oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances, DataCache::IEntityVq* entity,
    std::uint32_t start, std::uint32_t count) {
    return index_.InstancesGet(instances, entity, start, count);
}

DataCache::IPluginInstanceVq* ToData::InstanceGet(const char16_t* entityName, std::int32_t id) {
    return index_.InstanceGet(entityName, id);
}

bool ToData::InstanceExists(DataCache::IPluginInstanceVq* instance) {
    // Only a thrown host error code means that the instance is unknown; other exceptions pass
    // through to the caller.
    try {
        index_.NodeGet(instance);
    } catch (DataCache::cErrCodeVq) {
        return false;
    }
    return true;
}

IInstanceAttributes* ToData::InstanceAttributesGet(DataCache::IPluginInstanceVq* instance) {
    xercesc::DOMElement* element = index_.NodeGet(instance);
    if (element == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrInvalidKey);
    return ToInstanceAttributes::Create(element, &codec_);
}

xercesc::DOMElement* ToData::ValueElementGet(xercesc::DOMElement* instanceElement,
                                             DataCache::IAttributeVq* attribute) {
    const oq::rgo::String name = attribute->NameGet();
    return domHelper::ChildElementGet(instanceElement, name.CStr());
}

xercesc::DOMElement* ToData::ValueElementGet(DataCache::IPluginInstanceVq* instance,
                                             DataCache::IAttributeVq* attribute) {
    return ValueElementGet(index_.NodeGet(instance), attribute);
}

xercesc::DOMElement* ToData::ValueElementGetOrThrow(DataCache::IPluginInstanceVq* instance,
                                                    DataCache::IAttributeVq* attribute) {
    xercesc::DOMElement* element = ValueElementGet(instance, attribute);
    if (element == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrAttributeNotFound);
    return element;
}

// With minimum 0, or with minimum 1 and a default, a missing element gives null; with minimum 1
// and no default it throws. The default itself is not supplied here, so callers see only that
// nothing is stored.
xercesc::DOMElement* ToData::ValueElementFind(DataCache::IPluginInstanceVq* instance,
                                              DataCache::IAttributeVq* attribute) {
    xercesc::DOMElement* element = ValueElementGet(index_.NodeGet(instance), attribute);
    if (element != nullptr) return element;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    attribute->OccurrenceGet(minimum, maximum);
    if (minimum > 0 && !attribute->DefaultHas()) {
        const oq::rgo::String entityName = attribute->EntityGet()->NameGet();
        throw DataCache::ToIntMsgVq("QRVData", 521, 35)
            << "The attribute '" << entityName << "." << attribute->NameGet()
            << "' is missing, but it is not optional.";
    }
    return nullptr;
}

// Each record is appended without a search for an existing element of that name, so this suits a
// new instance element. Elements written before an exception stay, and undoing them is left to the
// caller.
void ToData::ValuesWrite(xercesc::DOMElement* instanceElement, DataCache::ValueRecordVq* records,
                         std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i].ValuesGet().CountGet() < 1) continue;
        const oq::rgo::String name = records[i].AttributeGet()->NameGet();
        ValueWrite(domHelper::ChildElementAppend(instanceElement, name.CStr()), records[i]);
    }
}

void ToData::ValuesWrite(xercesc::DOMElement* instanceElement, DataCache::IValueSourceVq* source) {
    for (;;) {
        SourcedRecord sourced;
        if (source->ValueNext(sourced.record) == 0) return;
        // One record at a time, which also applies the skipping of empty records.
        ValuesWrite(instanceElement, &sourced.record, 1);
    }
}

}  // namespace QRV
