// Reading values: windows of one value, counts, and all values of an instance.
#include <cstdint>
#include <limits>

#include "document/data_section.h"
#include "document/instance_attributes.h"
#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/interfaces/enumeration.h"
#include "host/value_array.h"
#include "host/value_tables.h"

namespace QRV {

namespace {

constexpr const char16_t* kExternal = u"external";

}  // namespace

// The element decides where to read, not the bulk mode or the model, so values stay readable after
// either has changed.
void ToData::ValueRead(xercesc::DOMElement* valueElement, DataCache::IAttributeVq* attribute,
                       std::uint64_t start, std::int32_t count, DataCache::ValueBufferVq& out) {
    if (const XMLCh* block = domHelper::AttributeValueGet(valueElement, kExternal)) {
        IInclude& include = IncludeGet();
        const oq::rgo::String id(block);
        // An empty window leaves the buffer as an empty inline read does.
        if (count == 0 || include.ValueCountGet(id) == 0) return;
        // The block takes the full 64-bit start, along with the type the attribute has in the
        // model.
        include.ValuesRead(id, static_cast<std::int32_t>(attribute->DataTypeGet()), &start, &count,
                           &out);
    } else {
        // The cast loses nothing: AttributeValueGet rejects larger inline starts, and
        // InstanceValuesGet passes 0.
        const auto inlineStart = static_cast<std::uint32_t>(start);
        codec_.ValuesRead(valueElement, &index_, attribute, inlineStart, count, out);
    }
    // Works on the values just read, from a block or inline; the stored ones stay unchanged.
    if (forcedReadOnly_ != 0) EnumerationRepair(attribute, out);
}

void ToData::EnumerationRepair(DataCache::IAttributeVq* attribute, DataCache::ValueBufferVq& out) {
    if (out.TypeGet() != DataCache::kQrvString || out.CountGet() < 1) return;
    DataCache::IEnumerationVq* enumeration = attribute->EnumerationGet();
    if (enumeration == nullptr || enumeration->ItemCount() < 1) return;
    // The replacement is fetched once. With the items A and B, a buffer holding B, X, A becomes B,
    // A, A.
    const oq::rgo::String first = enumeration->ItemNameGet(0);
    const std::int32_t n = out.CountGet();
    for (std::int32_t i = 0; i < n; ++i) {
        auto* text = static_cast<oq::rgo::String*>(out.ElementAddress(i));
        if (enumeration->ItemHas(text->CStr()) == 0) *text = first;
    }
}

void ToData::AttributeValueGet(DataCache::IPluginInstanceVq* instance,
                               DataCache::IAttributeVq* attribute, const std::int64_t* start,
                               const std::int32_t* count, DataCache::ValueBufferVq& out) {
    // The lookup comes first, so a missing optional value returns with the buffer untouched, even
    // for a negative start.
    xercesc::DOMElement* valueElement = ValueElementFind(instance, attribute);
    if (valueElement == nullptr) return;
    // Host windows are checked here, before they reach the include or the codec.
    if (*start < 0) DataCache::ErrorCodeThrow(DataCache::cErrOutOfRange);
    if (*count < 0) return;
    // Only inline reads narrow the start to 32 bits. Without this check 0x100000000 would turn
    // into 0 and return the first values instead of an error.
    if (!domHelper::AttributeHas(valueElement, kExternal) &&
        *start > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
        DataCache::ErrorCodeThrow(DataCache::cErrOutOfRange);
    }
    ValueRead(valueElement, attribute, static_cast<std::uint64_t>(*start), *count, out);
}

std::uint64_t ToData::ValueCountGet(DataCache::IPluginInstanceVq* instance,
                                    DataCache::IAttributeVq* attribute) {
    // A missing element counts as 0 even for a required attribute; unlike a read, counting raises
    // no error for it.
    xercesc::DOMElement* valueElement = ValueElementGet(index_.NodeGet(instance), attribute);
    if (valueElement == nullptr) return 0;
    if (const XMLCh* block = domHelper::AttributeValueGet(valueElement, kExternal)) {
        return IncludeGet().ValueCountGet(oq::rgo::String(block));
    }
    const std::int32_t stored = codec_.ValueCountGet(valueElement, attribute);
    // A negative count from the codec becomes 0, since the cast alone would turn -1 into
    // 18446744073709551615.
    return stored > 0 ? static_cast<std::uint64_t>(stored) : 0;
}

std::uint64_t ToData::ValueCountGet32(DataCache::IPluginInstanceVq* instance,
                                      DataCache::IAttributeVq* attribute) {
    return ValueCountGet(instance, attribute);
}

// Follows the elements that exist, in document order, so a missing required attribute is not
// reported here. Values go to the sink one by one, which means it may already hold some when a
// later read throws.
void ToData::InstanceValuesGet(DataCache::IPluginInstanceVq* instance,
                               DataCache::IValueSinkVq* sink) {
    xercesc::DOMElement* element = index_.NodeGet(instance);
    DataCache::IEntityVq* entity = instance->EntityGet();
    if (entity == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrNullArgument);
    for (xercesc::DOMElement* child = domHelper::FirstChildElementGet(element); child != nullptr;
         child = domHelper::NextSiblingElement(child)) {
        DataCache::IAttributeVq* attribute = entity->AttributeFind(child->getNodeName());
        // Names the entity does not declare are left to the instance attributes below, and
        // reference attributes are not passed to the sink.
        if (attribute == nullptr || attribute->DataTypeGet() == DataCache::kQrvReference) continue;
        // A new buffer for each element, so an element without values reaches the sink as an empty
        // array and not with its predecessor's values.
        DataCache::ValueBufferVq buffer;
        ValueRead(child, attribute, 0, XmlAttribute::kAllValues, buffer);
        DataCache::ValueArrayVq values;
        buffer.Swap(values);
        sink->AttributeValuesPut(attribute, values);
    }
    oq::rgo::Vector<DataCache::NamedValueVq> attributes;
    {
        // All named attributes are collected and the reader released before the sink hears of
        // them. A failed read therefore never leaves the sink with a begun but unfinished list.
        IInstanceAttributes* reader = ToInstanceAttributes::Create(element, &codec_);
        try {
            reader->AttributesGet(attributes);
        } catch (...) {
            reader->Release();
            throw;
        }
        reader->Release();
    }
    // Called even when the list is empty.
    sink->InstanceAttributesBegin();
    for (DataCache::NamedValueVq* at = attributes.Begin(); at != attributes.End(); ++at) {
        // The copy keeps the characters alive while the sink uses the pointer.
        const oq::rgo::String name = at->NameGet();
        sink->InstanceAttributePut(name.CStr(), at->ValueGet());
    }
}

}  // namespace QRV
