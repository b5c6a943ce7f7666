// The callbacks through which a model reading is turned into action: the model builder makes the
// host's model from them, the include-tree reader only follows includes. The order of the
// operations is the interface's table.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include "foundation/string_base.h"
#include "host/interfaces/model_fwd.h"

XERCES_CPP_NAMESPACE_BEGIN
class AttributeList;
XERCES_CPP_NAMESPACE_END

namespace QRV {

class modelItem;

class IModelReader {
  public:
    // Stops the current progressive parse (the continue flag becomes false).
    virtual void ParseStop() = 0;
    // The continue flag.
    virtual bool ParseIsActive() = 0;
    // Sets the continue flag again, after a nested parse has cleared it.
    virtual void ParseStart() = 0;
    // The new enumeration of an `enumeration` element, or null.
    virtual DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) = 0;
    // An `item` of the enumeration EnumerationBegin gave (never null).
    virtual void EnumerationItemAdd(DataCache::IEnumerationVq* enumeration,
                                    xercesc::AttributeList& attributes) = 0;
    // The item that stands for the entity (`name` is the element's local name), or null.
    virtual modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) = 0;
    // An include of the built-in base model was met.
    virtual void BaseModelInclude(const oq::rgo::String& uri) = 0;
    // The model just read (or an included model) is complete.
    virtual void ModelFinish() = 0;
    // Whether the included model is to be read now.
    virtual bool IncludeBegin(const oq::rgo::String& name, const oq::rgo::String& uri) = 0;
    // The nested reading of an included model is over.
    virtual void IncludeEnd() = 0;
    // The URI of the model being read.
    virtual oq::rgo::String ModelUriGet() = 0;

  protected:
    ~IModelReader() = default;
};

}  // namespace QRV
