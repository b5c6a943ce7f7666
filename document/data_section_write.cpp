// Writing values: the choice between a block and inline text, setting, replacing and resizing.
#include <cstdint>
#include <limits>

#include <xercesc/dom/DOMNode.hpp>

#include "document/data_section.h"
#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/value_record.h"

namespace QRV {

namespace {

constexpr const char16_t* kExternal = u"external";

void TextChildrenRemove(xercesc::DOMElement* element) {
    xercesc::DOMNode* child = element->getFirstChild();
    while (child != nullptr) {
        xercesc::DOMNode* next = child->getNextSibling();
        const auto type = child->getNodeType();
        if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE) {
            domHelper::NodeRemove(child);
        }
        child = next;
    }
}

}  // namespace

void ToData::ValueWrite(xercesc::DOMElement* valueElement, DataCache::ValueRecordVq& record) {
    DataCache::IAttributeVq* attribute = record.AttributeGet();
    const DataCache::ValueArrayVq& values = record.ValuesGet();
    if (values.CountGet() < 1) return;
    const std::int32_t start = record.StartIndexGet();

    // A value kept in a block stays there, whatever the mode, the model or the type say now.
    if (const XMLCh* block = domHelper::AttributeValueGet(valueElement, kExternal)) {
        IncludeGet().ValuesWrite(oq::rgo::String(block), &start, &values);
        return;
    }
    if (attribute->ExternalGet() != 0 && bulkMode_ == kBulkModeBin) {
        IInclude& include = IncludeGet();
        const auto type = static_cast<std::int32_t>(values.TypeGet());
        // A new block holds the attribute's own type, and only a write that replaces every
        // value stored inline moves them to a block.
        bool toBlock =
            include.DataTypeSupported(&type) && values.TypeGet() == attribute->DataTypeGet();
        if (toBlock) {
            const std::int32_t stored = codec_.ValueCountGet(valueElement, attribute);
            if (stored > 0 && (start > 0 || values.CountGet() < stored)) toBlock = false;
        }
        if (toBlock) {
            if (start != 0) DataCache::ErrorCodeThrow(DataCache::cErrOutOfRange);
            oq::rgo::String id;
            try {
                include.BlockCreateWithValues(id, &values);
                domHelper::AttributeSet(valueElement, kExternal, id.CStr());
            } catch (...) {
                // A block no element names would be lost at the next save (the id is known
                // once the block exists, also when the copy of the returned id fails).
                if (!id.IsEmpty()) {
                    try {
                        include.BlockDelete(id);
                    } catch (...) {
                        // The first error is the one reported.
                    }
                }
                throw;
            }
            TextChildrenRemove(valueElement);
            return;
        }
    }
    codec_.ValuesWriteFromAttr(valueElement, record);
}

void ToData::AttributeValueSet(DataCache::IPluginInstanceVq* instance,
                               DataCache::ValueRecordVq& record) {
    xercesc::DOMElement* element = index_.NodeGet(instance);
    const oq::rgo::String name = record.AttributeGet()->NameGet();
    xercesc::DOMElement* valueElement = domHelper::ChildElementGet(element, name.CStr());
    if (valueElement != nullptr) {
        ValueWrite(valueElement, record);
        return;
    }
    if (record.ValuesGet().CountGet() < 1) return;
    valueElement = domHelper::ChildElementAppend(element, name.CStr());
    try {
        ValueWrite(valueElement, record);
    } catch (...) {
        domHelper::NodeRemove(valueElement);
        throw;
    }
}

void ToData::AttributeValueReplace(DataCache::IPluginInstanceVq* instance,
                                   DataCache::ValueRecordVq& record) {
    xercesc::DOMElement* element = index_.NodeGet(instance);
    const oq::rgo::String name = record.AttributeGet()->NameGet();
    xercesc::DOMElement* old = domHelper::ChildElementGet(element, name.CStr());
    if (record.ValuesGet().CountGet() < 1) {
        if (old == nullptr) return;
        if (const XMLCh* block = domHelper::AttributeValueGet(old, kExternal)) {
            IncludeGet().BlockDelete(oq::rgo::String(block));
        }
        domHelper::NodeRemove(old);
        return;
    }
    // The new value first: a failure keeps the old one.
    xercesc::DOMElement* fresh = domHelper::ChildElementAppend(element, name.CStr());
    try {
        ValueWrite(fresh, record);
    } catch (...) {
        domHelper::NodeRemove(fresh);
        throw;
    }
    if (old == nullptr) return;
    if (const XMLCh* block = domHelper::AttributeValueGet(old, kExternal)) {
        try {
            IncludeGet().BlockDelete(oq::rgo::String(block));
        } catch (...) {
            if (const XMLCh* made = domHelper::AttributeValueGet(fresh, kExternal)) {
                try {
                    include_->BlockDelete(oq::rgo::String(made));
                } catch (...) {
                    // The block delete's error is the one reported.
                }
            }
            domHelper::NodeRemove(fresh);
            throw;
        }
    }
    domHelper::NodeRemove(old);
}

void ToData::ValueCountSet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IAttributeVq* attribute, std::uint64_t count) {
    xercesc::DOMElement* valueElement = ValueElementGet(index_.NodeGet(instance), attribute);
    if (valueElement == nullptr) return;
    constexpr auto kCountMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (const XMLCh* block = domHelper::AttributeValueGet(valueElement, kExternal)) {
        IInclude& include = IncludeGet();
        const oq::rgo::String id(block);
        if (count == 0) {
            // The block goes first: when that fails, the element still names it.
            include.BlockDelete(id);
            domHelper::NodeRemove(valueElement);
            return;
        }
        if (count > kCountMax) DataCache::ErrorCodeThrow(DataCache::cErrOutOfRange);
        const auto narrow = static_cast<std::int32_t>(count);
        include.ValueCountSet(id, &narrow);
        return;
    }
    if (count == 0) {
        domHelper::NodeRemove(valueElement);
        return;
    }
    // No stored list is that long: nothing to cut.
    if (count > kCountMax) return;
    codec_.ValueCountSet(valueElement, attribute, static_cast<std::uint32_t>(count));
}

}  // namespace QRV
