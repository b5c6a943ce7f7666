/*
 * Appends a host model to a DOM element as includes, enumerations and entities, in that order.
 * ModelWrite builds a modelWriter whose constructor runs Write at once, so the object has no work
 * left afterwards. An entity goes through EntityWriteWhole to EntityWrite for its own element and
 * then to EntityAttributesWrite for the children. Relations take RelationWrite, which lets
 * AttributeWrite do the shared part and then adds target, inverse and relation type. A missing
 * supertype or a default that cannot be copied ends the write with a host error, and nothing here
 * removes what was appended before it.
 */
#include "model/model_writer.h"

#include <xercesc/dom/DOMElement.hpp>

#include "foundation/integer_text.h"
#include "host/error_code_throw.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/enumeration.h"
#include "host/interfaces/model.h"
#include "host/interfaces/namespace_base.h"
#include "host/value_record.h"
#include "model/include_tree_reader.h"
#include "model/model_format.h"
#include "model/model_reader.h"

namespace QRV {

using oq::rgo::String;

namespace {

constexpr char16_t kIncludeTag[] = u"kor:include";
constexpr char16_t kEnumerationTag[] = u"kor:enumeration";
constexpr char16_t kItemTag[] = u"kor:item";
constexpr char16_t kEntityTag[] = u"kor:entity";
constexpr char16_t kAttributeTag[] = u"kor:attribute";
constexpr char16_t kReferenceTag[] = u"kor:reference";
constexpr char16_t kValueTag[] = u"kor:value";
constexpr char16_t kInstanceAttributes[] = u"instance_attributes";
constexpr char16_t kExtensionText[] = u"extension";
constexpr char16_t kAggregationText[] = u"aggregation";

// 24 units are enough for a 64-bit value: the longest text, -9223372036854775808, takes 20. The
// length comes from the conversion, so the buffer needs no terminator.
String Decimal(std::int64_t value) {
    char16_t digits[24];
    const std::uint32_t length = oq::util::conv::Int64ToText(value, digits);
    return String(digits, length);
}

// The tags carry their "kor:" prefix already; the namespace given here is what binds it. Callers
// test the result for null and then leave out whatever would have gone under the element.
xercesc::DOMElement* Child(xercesc::DOMElement* parent, const char16_t* tag) {
    return domHelper::ChildElementAppendNS(parent, DataCache::kSchemaNamespace, tag);
}

void Set(xercesc::DOMElement* element, const char16_t* name, const String& value) {
    domHelper::AttributeSet(element, name, value.CStr());
}

// Being noreturn, it lets callers use the supertype right after their null test.
[[noreturn]] void SupertypeMissing() {
    DataCache::ErrorCodeThrow(DataCache::cErrSupertypeNotFound);
}

}  // namespace

const char16_t* DataTypeNameGet(std::uint32_t type) noexcept {
    const char16_t* name = DataTypeNameOf(type);
    return name != nullptr ? name : u"";
}

void ModelWrite(DataCache::Logging::ILog* log, UriResolver* resolver, ErrorHandler* errorHandler,
                xercesc::DOMElement* element, DataCache::IModelVq* model) {
    modelWriter writer(resolver, log, model, element, errorHandler);
}

modelWriter::modelWriter(UriResolver* resolver, DataCache::Logging::ILog* log,
                         DataCache::IModelVq* model, xercesc::DOMElement* element,
                         ErrorHandler* errorHandler)
    : element(element), errorHandler(errorHandler), codec(log), resolver(resolver) {
    // Runs in the constructor body because Write needs the element, the codec and the resolver
    // reference, which are set by then.
    if (element != nullptr && model != nullptr) Write(model);
}

modelWriter::~modelWriter() = default;

void modelWriter::Write(DataCache::IModelVq* model) {
    IncludesWrite(model);
    const std::int32_t enumerations = model->EnumerationCount();
    for (std::int32_t i = 0; i < enumerations; ++i) {
        DataCache::IEnumerationVq* enumeration = model->EnumerationGet(i);
        if (enumeration != nullptr && !enumeration->IncludedGet() && !enumeration->BuiltInGet())
            EnumerationWrite(enumeration);
    }
    const std::int32_t entities = model->EntityCount();
    for (std::int32_t i = 0; i < entities; ++i) {
        DataCache::IEntityVq* entity = model->EntityGet(i);
        // A null defining model marks an entity that this model defines itself. An entity that is
        // its own base type is passed over too, the same test schemaCreator::ModelTypesAdd makes.
        if (entity != nullptr && entity->DefiningModelGet() == nullptr &&
            entity->BaseTypeGet() != entity)
            EntityWriteWhole(entity);
    }
}

void modelWriter::IncludesWrite(DataCache::IModelVq* model) {
    const IncludeTreeReader::UriSet uris =
        IncludeTreeReader::DirectIncludesGet(resolver.Get(), model, errorHandler);
    for (const String& uri : uris) IncludeWrite(uri);
}

void modelWriter::IncludeWrite(const String& uri) {
    xercesc::DOMElement* include = Child(element, kIncludeTag);
    if (include != nullptr) Set(include, kNsUriAttribute, uri);
}

void modelWriter::EnumerationWrite(DataCache::IEnumerationVq* enumeration) {
    if (enumeration->BuiltInGet()) return;
    xercesc::DOMElement* written = Child(element, kEnumerationTag);
    if (written == nullptr) return;
    Set(written, kNameAttribute, enumeration->NameGet());
    const std::int32_t count = enumeration->ItemCount();
    for (std::int32_t i = 0; i < count; ++i) {
        xercesc::DOMElement* item = Child(written, kItemTag);
        if (item == nullptr) continue;
        Set(item, kNameAttribute, enumeration->ItemNameGet(i));
        // Name and value are read with the same index, which is what keeps them paired.
        Set(item, kValueAttribute, Decimal(enumeration->ItemValueGet(i)));
    }
}

void modelWriter::EntityWriteWhole(DataCache::IEntityVq* entity) {
    xercesc::DOMElement* written = EntityWrite(entity);
    if (written != nullptr) EntityAttributesWrite(entity, written);
}

bool modelWriter::RedeclarationIs(DataCache::IEntityVq* entity) {
    DataCache::IEntityVq* supertype = entity->SuperTypeGet();
    // With base type B, an entity whose supertype is B redeclares B, while one whose supertype is
    // D extends D. A null supertype gives false here, where EntityWrite and EntityAttributesWrite
    // throw.
    return supertype != nullptr && supertype == entity->BaseTypeGet();
}

bool modelWriter::InstanceAttributesIs(DataCache::IAttributeVq* attribute) {
    // Both tests count: type 9 is the relation type, so a data attribute that happens to have this
    // name is still written.
    return attribute->DataTypeGet() == 9 && attribute->NameGet().Compare(kInstanceAttributes) == 0;
}

xercesc::DOMElement* modelWriter::EntityWrite(DataCache::IEntityVq* entity) {
    DataCache::IEntityVq* supertype = entity->SuperTypeGet();
    // Tested before the element is appended, so an entity without a supertype leaves no
    // half-written element of its own behind.
    if (supertype == nullptr) SupertypeMissing();
    xercesc::DOMElement* written = Child(element, kEntityTag);
    if (written == nullptr) return nullptr;
    Set(written, kNameAttribute, entity->NameGet());
    Set(written, kSuperTypesAttribute, supertype->NameGet());
    domHelper::AttributeSet(
        written, kDerivationAttribute,
        supertype == entity->BaseTypeGet() ? kRedeclarationText : kExtensionText);
    // The attribute is written just for a property text equal to kTrueText; for other texts it is
    // left out, not written as false.
    if (entity->PropertyGet(DataCache::kPropertyAbstract).Compare(kTrueText) == 0)
        domHelper::AttributeSet(written, kAbstractAttribute, kTrueText);
    return written;
}

bool modelWriter::AttributeWritten(DataCache::IAttributeVq* attribute, bool redeclaration,
                                   DataCache::IEntityVq* supertype) {
    if (redeclaration) return !InstanceAttributesIs(attribute);
    if (supertype == nullptr) SupertypeMissing();
    DataCache::IAttributeVq* inherited = supertype->AttributeFind(attribute->NameGet().CStr());
    // Compares objects, not names. If the supertype finds the very object the entity lists, the
    // attribute is merely inherited and is skipped; if the entity has its own attribute of that
    // name, the pointers differ and it is written.
    return inherited == nullptr || inherited != attribute;
}

void modelWriter::EntityAttributesWrite(DataCache::IEntityVq* entity,
                                        xercesc::DOMElement* entityElement) {
    DataCache::IEntityVq* supertype = entity->SuperTypeGet();
    if (supertype == nullptr) SupertypeMissing();
    const bool redeclaration = RedeclarationIs(entity);
    // Relations are held back so that they follow the data attributes, both groups keeping the
    // entity's order: data a, relation r, data b come out as a, b, r.
    std::vector<DataCache::IAttributeVq*> relations;
    const std::int32_t count = entity->AttributeCount();
    for (std::int32_t i = 0; i < count; ++i) {
        DataCache::IAttributeVq* attribute = entity->AttributeGet(i);
        if (attribute == nullptr || !AttributeWritten(attribute, redeclaration, supertype))
            continue;
        if (attribute->DataTypeGet() == 9) {
            relations.push_back(attribute);
        } else {
            AttributeWrite(attribute, entityElement);
        }
    }
    for (DataCache::IAttributeVq* relation : relations) RelationWrite(relation, entityElement);
}

void modelWriter::OccurrenceTexts(DataCache::IAttributeVq* attribute, String& min, String& max) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    attribute->OccurrenceGet(low, high);
    min = Decimal(low);
    // Occurrences 1 to 1 give "1" and "1"; 0 to 0 gives "0" and the unbounded text, so a maximum
    // of zero does not mean "no values".
    max = high < 1 ? String(kUnboundedText) : Decimal(high);
}

// Writes the part that data attributes and relations share. For type 9 it must be reached through
// RelationWrite, which adds the rest to the element returned.
xercesc::DOMElement* modelWriter::AttributeWrite(DataCache::IAttributeVq* attribute,
                                                 xercesc::DOMElement* parent) {
    const std::uint32_t type = attribute->DataTypeGet();
    xercesc::DOMElement* written = Child(parent, type == 9 ? kReferenceTag : kAttributeTag);
    if (written == nullptr) return nullptr;
    Set(written, kNameAttribute, attribute->NameGet());
    // An attribute with a base names it and leaves out occurrences, type and the external flag.
    // Its default is still written below, since that test stands outside this choice.
    if (DataCache::IAttributeVq* base = attribute->BaseGet(); base != nullptr) {
        Set(written, kBaseAttribute, base->NameGet());
    } else {
        String min;
        String max;
        OccurrenceTexts(attribute, min, max);
        Set(written, kMinOccursAttribute, min);
        Set(written, kMaxOccursAttribute, max);
        // Relations stay out of this block because RelationWrite puts the target entity's name
        // into the same kReferenceAttribute that holds the enumeration's name here.
        if (type != 9) {
            if (DataCache::IEnumerationVq* enumeration = attribute->EnumerationGet();
                enumeration != nullptr) {
                Set(written, kReferenceAttribute, enumeration->NameGet());
                domHelper::AttributeSet(written, kTypeAttribute, kEnumTypeName);
            } else {
                domHelper::AttributeSet(written, kTypeAttribute, DataTypeNameGet(type));
            }
            if (attribute->ExternalGet() != 0)
                domHelper::AttributeSet(written, kExternalAttribute, kTrueText);
        }
    }
    if (attribute->DefaultHas()) {
        xercesc::DOMElement* value = Child(written, kValueTag);
        if (value != nullptr) DefaultValueWrite(attribute, value);
    }
    return written;
}

void modelWriter::RelationWrite(DataCache::IAttributeVq* relation, xercesc::DOMElement* parent) {
    std::uint32_t relationType = 0;
    // TargetGet also fills relationType through its reference parameter, which is why it is called
    // even though the target may turn out null.
    DataCache::IEntityVq* target = relation->TargetGet(relationType);
    xercesc::DOMElement* written = AttributeWrite(relation, parent);
    if (written == nullptr) return;
    // The reference is written in either case; a relation without a target gets an empty text.
    Set(written, kReferenceAttribute, target != nullptr ? target->NameGet() : String());
    if (DataCache::IAttributeVq* inverse = relation->InverseGet(); inverse != nullptr)
        Set(written, kInverseAttribute, inverse->NameGet());
    // Like the occurrences in AttributeWrite, the relation type is left out when there is a base.
    // Whatever is not a composition is written as an aggregation.
    if (relation->BaseGet() == nullptr)
        domHelper::AttributeSet(
            written, kRefTypeAttribute,
            relationType == DataCache::kRelationComposition ? kCompositionText : kAggregationText);
}

void modelWriter::DefaultValueWrite(DataCache::IAttributeVq* attribute,
                                    xercesc::DOMElement* valueElement) {
    const DataCache::ValueArrayVq& defaults = attribute->DefaultGet();
    if (defaults.TypeGet() == 8) {
        // Strings as the element's own text: the reader takes the whole text as one string.
        codec.ValuesWriteTyped(valueElement, 8, 1, 0, defaults);
        return;
    }
    // Other types go through a record made for the attribute and sized to the default's count,
    // because ValuesWriteFromAttr takes a record, not a bare array. An empty default passes the
    // count test below, as both counts are 0.
    DataCache::ValueRecordVq record(attribute, 1, defaults.CountGet());
    record.ValuesGet() = defaults;
    // A copy the host's memory could not hold comes back empty: the default would be lost.
    if (record.ValuesGet().CountGet() != defaults.CountGet())
        DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    codec.ValuesWriteFromAttr(valueElement, record);
}

}  // namespace QRV
