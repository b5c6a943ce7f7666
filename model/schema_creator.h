// The XML Schema a header of a given data model must satisfy: the model's enumerations and
// entities, on top of the base model's schema, which it includes. The document is written as a
// stream (UTF-8, CR LF, two blanks of indent per level) and replaces its file only once it is
// complete.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/string_base.h"
#include "host/interface_holder.h"
#include "host/interfaces/model_fwd.h"
#include "model/uri_resolver.h"

namespace QRV {

class schemaCreator {
  public:
    // Does the whole job: the schema of `model` written to `outputPath`. An empty
    // `baseModelUri` includes the built-in base model's schema. Failures of the file layer
    // leave as host errors (the old file stays as it was); the host model's pass unchanged.
    schemaCreator(UriResolver* resolver, DataCache::IModelVq* model,
                  const oq::rgo::String& outputPath, const oq::rgo::String& baseModelUri);
    schemaCreator(const schemaCreator&) = delete;
    schemaCreator& operator=(const schemaCreator&) = delete;
    virtual ~schemaCreator();

    // Type names by host value type; null where the type has none (the element then takes any
    // content).
    static const char16_t* ScalarTypeNameGet(std::uint32_t type) noexcept;
    static const char16_t* ListTypeNameGet(std::uint32_t type) noexcept;

  private:
    // The text sections of the document, in document order when joined.
    void SchemaInit();
    void ModelTypesAdd(DataCache::IModelVq* model);
    void SchemaWrite(const oq::rgo::String& path);

    void EnumerationTypeAdd(DataCache::IEnumerationVq* enumeration);
    void EntityTypeAdd(DataCache::IEntityVq* entity);
    void AttributeElementAdd(DataCache::IAttributeVq* attribute);
    void DataElementsAdd(DataCache::IEntityVq* entity);
    void SequenceTypesAdd();
    // `xsd:element` with name, type (none when null), minOccurs, maxOccurs and form, in that
    // order.
    static void ElementAdd(std::string& section, std::uint32_t level, const char16_t* name,
                           const char16_t* type, const char16_t* minOccurs,
                           const char16_t* maxOccurs, const char16_t* form);
    // The type of an attribute's element: the list type when max is not 1.
    static std::u16string AttributeTypeNameGet(DataCache::IAttributeVq* attribute,
                                               std::int64_t max);
    static std::u16string ListComplexTypeNameGet(const oq::rgo::String& enumerationName);

    // The sections in UTF-8. The root's start tag, the include and the start of `t_data` up to
    // its choice.
    std::string schemaElement;
    // The element declarations of `t_data`'s choice.
    std::string dataChoice;
    // The enumeration types, then the entity types.
    std::string types;
    oq::rgo::String baseModelUri;
    DataCache::InterfaceHolder<UriResolver> resolver;
};

}  // namespace QRV
