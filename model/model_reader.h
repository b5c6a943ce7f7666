// The model builder: turns model definitions (a model file, or the `model` section of a header)
// into the host's model. Included models become sub-models; entities wait as model items so that
// they are built before their attributes, redeclarations after the entities they redeclare and
// inverse relations after every entity of the model exists. After reading it can name, make or
// refresh the model's schema file.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/xml_attribute.h"
#include "foundation/string_base.h"
#include "host/dom_helper.h"
#include "host/interface_holder.h"
#include "host/interfaces/model_fwd.h"
#include "host/log.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/uri_resolver.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace QRV {

class ErrorHandler;
class modelHandler;

// A relation whose inverse is set once its model is complete.
struct PendingInverse {
    PendingInverse(DataCache::IAttributeVq* relation, const oq::rgo::String& targetName,
                   const oq::rgo::String& inverseName);

    DataCache::IAttributeVq* relation;
    oq::rgo::String targetName;  // local part
    oq::rgo::String inverseName;
};

// A text with "://" unchanged; otherwise every '%' becomes "%25", then every ' ' "%20".
oq::rgo::String UriEscape(const oq::rgo::String& text);

class modelReader : public domHelper, public IModelReader {
  public:
    // Pushes the host model (not owned) and takes a reference on the resolver.
    modelReader(UriResolver* resolver, DataCache::Logging::ILog* log, ErrorHandler* errorHandler,
                const oq::rgo::String& modelUri, DataCache::IModelVq* model);
    modelReader(const modelReader&) = delete;
    modelReader& operator=(const modelReader&) = delete;
    virtual ~modelReader();

    // Reads the model file of the model URI; nothing is copied.
    void Read();
    // Appends `kor:include` to the header's model element and reads the model file: with the
    // include flag the include names the model's file; without it, it names the base model and
    // the definitions read are copied under the element.
    void ReadIntoElement(bool include, xercesc::DOMElement* element);
    // The progressive parse of the model file, then the end of the model.
    void ModelParse(modelHandler& handler);
    // The schema file (made when missing or older than the model file), or empty when it
    // cannot be made (logged).
    oq::rgo::String SchemaFileCreate();
    oq::rgo::String ModelFileGet(const oq::rgo::String& uri);
    // The top of the model stack; bare 42 when it is empty.
    DataCache::IModelVq* ModelCurrentGet();
    const oq::rgo::String& BaseModelUriGet() const noexcept { return baseModelUri; }

    // IModelReader.
    void ParseStop() override { continueFlag = false; }
    bool ParseIsActive() override { return continueFlag; }
    void ParseStart() override { continueFlag = true; }
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) override;
    void EnumerationItemAdd(DataCache::IEnumerationVq* enumeration,
                            xercesc::AttributeList& attributes) override;
    modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override;
    void BaseModelInclude(const oq::rgo::String& uri) override;
    void ModelFinish() override;
    bool IncludeBegin(const oq::rgo::String& name, const oq::rgo::String& uri) override;
    void IncludeEnd() override;
    oq::rgo::String ModelUriGet() override;

    // The steps of the building, by item.
    static void NameSplit(const char16_t* name, oq::rgo::String& prefix, oq::rgo::String& local);
    static std::uint32_t TypeRead(const modelItem& item);
    static std::uint32_t RefTypeGet(const modelItem& item);
    static void OccurrenceRead(const modelItem& item, std::int64_t& min, std::int64_t& max);
    static bool OneValueHas(const modelItem& item);
    void ChildCreate(DataCache::IEntityVq* entity, const modelItem& child);

  private:
    struct Deferred {
        modelItem* item;
        std::uint32_t redeclare;
    };

    DataCache::IEntityVq* EntityCreate(modelItem& item, std::uint32_t redeclare);
    void DerivedEntitiesCreate();
    void EntityAttributesCreate(const modelItem& item);
    void DataAttributeCreate(DataCache::IEntityVq* entity, const modelItem& item);
    void RelationCreate(DataCache::IEntityVq* entity, const modelItem& item);
    void AttributeDeriveCreate(DataCache::IEntityVq* entity, const modelItem& item);
    void DefaultValueSet(DataCache::IEntityVq* entity, const modelItem& item, std::uint32_t type,
                         DataCache::ValueArrayVq& values, DataCache::IEnumerationVq* enumeration);
    void InversesSet();

    std::vector<DataCache::IModelVq*> modelStack;
    std::vector<modelItem*> pendingEntities;
    std::vector<Deferred> deferredRedeclarations;
    std::vector<PendingInverse> pendingInverses;
    oq::rgo::String modelUri;
    oq::rgo::String schemaUri;
    oq::rgo::String baseModelUri;
    bool continueFlag = false;
    ErrorHandler* errorHandler;
    modelItem rootItem;
    XmlAttribute codec;
    DataCache::Logging::ILog* log;
    DataCache::InterfaceHolder<UriResolver> resolver;
    // The URIs of the includes being read (IncludeBegin answered true, IncludeEnd not yet
    // come): one of them met again is not read again.
    std::vector<oq::rgo::String> includesReading;
};

// Reads the `model` section of the header (or model file) at `headerPath` into the host model;
// with `validate` the schema path is the schema file made or refreshed, else empty.
void ModelRead(DataCache::Logging::ILog* log, UriResolver* resolver, ErrorHandler* errorHandler,
               const oq::rgo::String& headerPath, DataCache::IModelVq* model, bool validate,
               oq::rgo::String& schemaPath);
// Reads the model named by `modelText` (a model URI or a file path) into the host model as an
// include, and writes into the new header's model element either an include of it (include
// flag) or an include of the base model with a copy of the definitions.
void ModelReadWithInclude(DataCache::Logging::ILog* log, UriResolver* resolver,
                          ErrorHandler* errorHandler, const oq::rgo::String& modelText,
                          bool include, xercesc::DOMElement* element, DataCache::IModelVq* model,
                          bool validate, oq::rgo::String& schemaPath);
// Writes the host model into the header's model element (model_writer.cpp).
void ModelWrite(DataCache::Logging::ILog* log, UriResolver* resolver, ErrorHandler* errorHandler,
                xercesc::DOMElement* element, DataCache::IModelVq* model);

}  // namespace QRV
