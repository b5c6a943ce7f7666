// The model writer: writes a host model into a header's model element in the model-definition
// format. The includes that no other include reaches come first, then the enumerations and
// entities the model defines itself; definitions of included models are left to the includes.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/xml_attribute.h"
#include "foundation/string_base.h"
#include "host/dom_helper.h"
#include "host/interface_holder.h"
#include "host/interfaces/model_fwd.h"
#include "host/log.h"
#include "model/uri_resolver.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace QRV {

class ErrorHandler;

// The `type` text of a host value type; "" for a type without one.
const char16_t* DataTypeNameGet(std::uint32_t type) noexcept;

class modelWriter : public domHelper {
  public:
    // Writes the whole model when both the model and the element are given.
    modelWriter(UriResolver* resolver, DataCache::Logging::ILog* log, DataCache::IModelVq* model,
                xercesc::DOMElement* element, ErrorHandler* errorHandler);
    modelWriter(const modelWriter&) = delete;
    modelWriter& operator=(const modelWriter&) = delete;
    virtual ~modelWriter();

    void Write(DataCache::IModelVq* model);

    // Whether the entity redeclares its supertype (the supertype is its base type).
    static bool RedeclarationIs(DataCache::IEntityVq* entity);
    // Whether the attribute is the "instance_attributes" relation.
    static bool InstanceAttributesIs(DataCache::IAttributeVq* attribute);
    // minOccurs and maxOccurs ("unbounded" for a maximum below 1).
    static void OccurrenceTexts(DataCache::IAttributeVq* attribute, oq::rgo::String& min,
                                oq::rgo::String& max);
    // Whether an attribute listed by the entity is written with it: a redeclaration restates
    // every attribute but the "instance_attributes" relation; an extension writes those its
    // supertype does not have as they are (added or redeclared by the entity).
    static bool AttributeWritten(DataCache::IAttributeVq* attribute, bool redeclaration,
                                 DataCache::IEntityVq* supertype);
    void IncludeWrite(const oq::rgo::String& uri);
    void EntityWriteWhole(DataCache::IEntityVq* entity);

  private:
    void IncludesWrite(DataCache::IModelVq* model);
    void EnumerationWrite(DataCache::IEnumerationVq* enumeration);
    xercesc::DOMElement* EntityWrite(DataCache::IEntityVq* entity);
    void EntityAttributesWrite(DataCache::IEntityVq* entity, xercesc::DOMElement* entityElement);
    xercesc::DOMElement* AttributeWrite(DataCache::IAttributeVq* attribute,
                                        xercesc::DOMElement* parent);
    void RelationWrite(DataCache::IAttributeVq* relation, xercesc::DOMElement* parent);
    void DefaultValueWrite(DataCache::IAttributeVq* attribute, xercesc::DOMElement* valueElement);

    xercesc::DOMElement* element;
    ErrorHandler* errorHandler;
    XmlAttribute codec;
    DataCache::InterfaceHolder<UriResolver> resolver;
};

}  // namespace QRV
