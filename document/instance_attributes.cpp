#include "document/instance_attributes.h"

#include <new>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

#include "foundation/host_error_code.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/value_tables.h"
#include "host/xml_text_sanitize.h"
#include "platform/alloc.h"

namespace QRV {

namespace {

constexpr const char16_t* kContainer = u"instance_attributes";
constexpr const char16_t* kName = u"name";

// Whether the type has an element of its own (bare 23 otherwise).
void TypeCheck(std::uint32_t type) {
    if (*DataCache::QrvAttributeElementFromDataType(type) == u'\0') {
        DataCache::ErrorCodeThrow(DataCache::cErrWrongType);
    }
}

void ChildrenRemove(xercesc::DOMElement* element) {
    while (xercesc::DOMNode* child = element->getFirstChild()) domHelper::NodeRemove(child);
}

}  // namespace

ToInstanceAttributes* ToInstanceAttributes::Create(xercesc::DOMElement* element,
                                                   XmlAttribute* codec) {
    void* storage = oq::platform::Alloc(sizeof(ToInstanceAttributes));
    if (storage == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    return ::new (storage) ToInstanceAttributes(element, codec);
}

void ToInstanceAttributes::operator delete(void* storage) noexcept {
    oq::platform::Free(storage);
}

std::uint32_t ToInstanceAttributes::AddRef() {
    return ++count_;
}

std::uint32_t ToInstanceAttributes::Release() {
    if (--count_ != 0) return count_;
    delete this;
    return 0;
}

xercesc::DOMElement* ToInstanceAttributes::ContainerGet() const {
    return domHelper::ChildElementGet(element_, kContainer);
}

xercesc::DOMElement* ToInstanceAttributes::Find(const oq::rgo::String& name) const {
    const xercesc::DOMElement* container = ContainerGet();
    if (container == nullptr) return nullptr;
    // Names are stored sanitised; the asked name is compared in the same form.
    oq::rgo::String storage;
    const char16_t* stored = oq::xml::XmlTextSanitize(name.CStr(), storage);
    for (xercesc::DOMElement* typed = domHelper::FirstChildElementGet(container); typed != nullptr;
         typed = domHelper::NextSiblingElement(typed)) {
        const XMLCh* value = domHelper::AttributeValueGet(typed, kName);
        if (value != nullptr && xercesc::XMLString::equals(value, stored)) return typed;
    }
    return nullptr;
}

xercesc::DOMElement* ToInstanceAttributes::FindOrThrow(const oq::rgo::String& name) const {
    xercesc::DOMElement* typed = Find(name);
    if (typed == nullptr) {
        throw DataCache::ToIntMsgVq("QRVInstanceAttributes", 183, 35)
            << "An instance attribute with name "
            << "\"" << name << "\""
            << " does not exist.";
    }
    return typed;
}

bool ToInstanceAttributes::ElementRead(xercesc::DOMElement* typed,
                                       DataCache::NamedValueVq& attribute) {
    const XMLCh* name = domHelper::AttributeValueGet(typed, kName);
    if (name == nullptr) {
        throw DataCache::ToIntMsgVq("QRVInstanceAttributes", 262, 35)
            << "Found an instance attribute that is missing its name.";
    }
    const std::uint32_t type = DataCache::QrvDataTypeFromAttributeElement(typed->getNodeName());
    if (type == 0) return false;
    DataCache::ValueBufferVq buffer;
    const std::uint8_t single = 0;
    codec_->InstanceAttrValuesRead(typed, nullptr, type, single, buffer);
    DataCache::NamedValueVq read(oq::rgo::String(name), 1, 1, type);
    // An empty read keeps the record's empty value of the element's type.
    if (buffer.TypeGet() != 0) buffer.Swap(read.ValueGet());
    attribute.swap(read);
    return true;
}

void ToInstanceAttributes::AttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) {
    attributes.Clear();
    const xercesc::DOMElement* container = ContainerGet();
    if (container == nullptr) return;
    for (xercesc::DOMElement* typed = domHelper::FirstChildElementGet(container); typed != nullptr;
         typed = domHelper::NextSiblingElement(typed)) {
        DataCache::NamedValueVq attribute;
        if (ElementRead(typed, attribute)) attributes.PushBack(attribute);
    }
}

void ToInstanceAttributes::AttributeGet(DataCache::NamedValueVq& attribute) {
    xercesc::DOMElement* typed = FindOrThrow(attribute.NameGet());
    DataCache::NamedValueVq read;
    if (ElementRead(typed, read)) attribute.swap(read);
}

xercesc::DOMElement* ToInstanceAttributes::TypedElementCreate(
    xercesc::DOMElement* container, const DataCache::NamedValueVq& attribute) {
    const char16_t* elementName =
        DataCache::QrvAttributeElementFromDataType(attribute.ValueGet().TypeGet());
    if (*elementName == u'\0') DataCache::ErrorCodeThrow(DataCache::cErrWrongType);
    xercesc::DOMElement* typed = domHelper::ChildElementAppend(container, elementName);
    if (typed == nullptr) {
        throw DataCache::ToIntMsgVq("QRVInstanceAttributes", 122, 35)
            << "Unexpected error: unable to add instance attribute.";
    }
    try {
        domHelper::AttributeAdd(typed, kName, attribute.NameGet().CStr());
    } catch (...) {
        domHelper::NodeRemove(typed);
        throw;
    }
    return typed;
}

void ToInstanceAttributes::ValuesWrite(xercesc::DOMElement* typed,
                                       const DataCache::NamedValueVq& attribute) {
    const DataCache::ValueArrayVq& values = attribute.ValueGet();
    if (values.CountGet() < 1) return;
    const std::uint32_t type = values.TypeGet();
    if (type != DataCache::QrvDataTypeFromAttributeElement(typed->getNodeName())) {
        throw DataCache::ToIntMsgVq("QRVInstanceAttributes", 86, 23)
            << "The instance attribute " << attribute.NameGet()
            << " has a different type than the type you are trying to write it with. The type "
               "of an instance"
            << " attribute cannot be changed. You will have to delete the attribute and create "
               "it with the new type.";
    }
    const std::uint8_t single = 0;
    const std::uint32_t start = 0;
    codec_->ValuesWriteTyped(typed, type, single, start, values);
}

void ToInstanceAttributes::AttributeSet(const DataCache::NamedValueVq& attribute) {
    const bool hasValues = attribute.ValueGet().CountGet() > 0;
    xercesc::DOMElement* typed = Find(attribute.NameGet());
    if (typed == nullptr) {
        TypeCheck(attribute.ValueGet().TypeGet());
        xercesc::DOMElement* container = domHelper::ChildElementGetOrCreate(element_, kContainer);
        xercesc::DOMElement* created = TypedElementCreate(container, attribute);
        try {
            ValuesWrite(created, attribute);
        } catch (...) {
            domHelper::NodeRemove(created);
            throw;
        }
        return;
    }
    if (!hasValues) {
        ChildrenRemove(typed);
        return;
    }
    // The values go into a new element of the same type and name, which takes the old one's
    // place: the attribute holds exactly the values set, and a failed write keeps the old ones.
    xercesc::DOMElement* fresh = typed->getOwnerDocument()->createElement(typed->getNodeName());
    try {
        fresh->setAttribute(kName, typed->getAttribute(kName));
        ValuesWrite(fresh, attribute);
    } catch (...) {
        fresh->release();
        throw;
    }
    typed->getParentNode()->replaceChild(fresh, typed);
    typed->release();
}

void ToInstanceAttributes::AttributesSet(
    const oq::rgo::Vector<DataCache::NamedValueVq>& attributes) {
    if (attributes.Size() == 0) return;
    for (const DataCache::NamedValueVq* at = attributes.Begin(); at != attributes.End(); ++at) {
        TypeCheck(at->ValueGet().TypeGet());
    }
    if (ContainerGet() != nullptr) {
        for (const DataCache::NamedValueVq* at = attributes.Begin(); at != attributes.End(); ++at) {
            AttributeSet(*at);
        }
        return;
    }
    xercesc::DOMElement* container = domHelper::ChildElementAppend(element_, kContainer);
    for (const DataCache::NamedValueVq* at = attributes.Begin(); at != attributes.End(); ++at) {
        ValuesWrite(TypedElementCreate(container, *at), *at);
    }
}

void ToInstanceAttributes::AttributeDelete(const oq::rgo::String& name) {
    domHelper::NodeRemove(FindOrThrow(name));
}

void ToInstanceAttributes::AttributesDelete(const oq::rgo::Vector<oq::rgo::String>& names) {
    for (const oq::rgo::String* name = names.Begin(); name != names.End(); ++name) {
        AttributeDelete(*name);
    }
}

}  // namespace QRV
