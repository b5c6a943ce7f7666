/*
 * Parses a model file and turns its elements into enumerations, entities, attributes and relations
 * of a host model. During the parse, enumerations are created at once and an entity as soon as its
 * supertype is found, while redeclarations and entities with an unknown supertype are put off.
 * ModelFinish then works through what was kept in three steps that build on one another: the
 * waiting entities, the attributes of all entities, and the inverses of relations. The items wait
 * in a tree under rootItem, and the lists point into that tree. The top of modelStack is the model
 * that receives new definitions, and IncludeBegin and IncludeEnd change it in pairs. The two
 * functions at the end run one reader each and can also have the schema file made.
 */
#include "model/model_reader.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "foundation/file_functions.h"
#include "host/error_code_throw.h"
#include "host/error_handler.h"
#include "host/error_value.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/enumeration.h"
#include "host/interfaces/model.h"
#include "host/interfaces/namespace_base.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_format.h"
#include "model/model_handler.h"
#include "model/schema_creator.h"

namespace QRV {

using oq::rgo::String;

namespace {

const char kStem[] = "modelReader";

bool Contains(const String& text, const char16_t* part) {
    const std::u16string_view whole(text.CStr(), text.Length());
    return whole.find(part) != std::u16string_view::npos;
}

// Only blanks, tabs and line ends: a text of no values.
bool Blank(const char16_t* text) {
    // Null and the empty text count as blank too.
    for (; text != nullptr && *text != 0; ++text)
        if (*text != u' ' && *text != u'\t' && *text != u'\n' && *text != u'\r') return false;
    return true;
}

}  // namespace

PendingInverse::PendingInverse(DataCache::IAttributeVq* relation, const String& targetName,
                               const String& inverseName)
    : relation(relation), targetName(targetName), inverseName(inverseName) {}

String UriEscape(const String& text) {
    // A text with a scheme is taken as a finished URI and returned unchanged.
    if (Contains(text, u"://")) return text;
    String escaped;
    for (const char16_t* unit = text.Begin(); unit != text.End(); ++unit) {
        // The percent sign is escaped as well as the blank, so "my model" becomes "my%20model",
        // but "a%20b" becomes "a%2520b". Calling this twice on the same text therefore escapes it
        // twice.
        if (*unit == u'%') {
            escaped += u"%25";
        } else if (*unit == u' ') {
            escaped += u"%20";
        } else {
            escaped += *unit;
        }
    }
    return escaped;
}

modelReader::modelReader(UriResolver* resolver, DataCache::Logging::ILog* log,
                         ErrorHandler* errorHandler, const String& modelUri,
                         DataCache::IModelVq* model)
    : modelUri(modelUri),
      schemaUri(modelUri),
      errorHandler(errorHandler),
      rootItem(u"", nullptr),
      codec(log),
      log(log),
      resolver(resolver) {
    // The bottom of the stack: the model that is current while no include is open.
    modelStack.push_back(model);
}

modelReader::~modelReader() = default;

// --- Parsing ---------------------------------------------------------------------------------

void modelReader::Read() {
    modelHandler handler(resolver.Get(), this, errorHandler, nullptr);
    ModelParse(handler);
}

// With `include` the element receives a reference to this model and the handler gets no element.
// Without it the reference names the base model, and the handler gets the element itself.
void modelReader::ReadIntoElement(bool include, xercesc::DOMElement* element) {
    const String nsUri =
        include ? domHelper::PathToUri(modelUri) : String(DataCache::kBaseModelUri);
    xercesc::DOMElement* includeElement =
        domHelper::ChildElementAppendNS(element, DataCache::kSchemaNamespace, u"kor:include");
    if (includeElement != nullptr)
        domHelper::AttributeSet(includeElement, kNsUriAttribute, nsUri.CStr());
    modelHandler handler(resolver.Get(), this, errorHandler, include ? nullptr : element);
    ModelParse(handler);
}

void modelReader::ModelParse(modelHandler& handler) {
    // The escaped URI is used to find the path, while the URI as given goes along as the second
    // argument.
    const String file = ModelLocalFileGet(ModelFileGet(UriEscape(modelUri)), modelUri);
    oq::xml::HardenedParser<xercesc::SAXParser> parser;
    ModelParserSetUp(parser, handler, errorHandler);
    oq::xml::LocalFileInputSource source(file.CStr(), file.CStr());
    // Active from the first step on; the end of `model` or of the document stops it.
    continueFlag = true;
    try {
        ModelParseProgressive(parser, source, *this);
    } catch (const xercesc::IOException&) {
        // In Xerces an IOException is also an XMLException, so this catch must stand first.
        // Otherwise a file that could not be read would be parsed a second time.
        throw;
    } catch (const xercesc::XMLException&) {
        // Once more in full, so that the error handler reports what the parser finds; an
        // exception of that parse replaces the first one.
        parser.parse(source);
        // Reached when the second parse ends without an exception. The first one still goes out,
        // so a failed read does not go on to ModelFinish.
        throw;
    } catch (const xercesc::DOMException& exception) {
        // A definition the header cannot hold as it is written (a name that is no qualified
        // name): a bad model section.
        if (errorHandler != nullptr) errorHandler->Report(exception);
        throw DataCache::ToIntMsgVq(DataCache::cErrInvalidModel,
                                    u"Invalid XML file or error in the model section!");
    }
    // A model without content of its own that includes exactly one other takes that model's
    // schema. With two includes, or with any content, schemaUri keeps the value from the
    // constructor.
    if (!handler.ContentSeen() && handler.IncludeUrisGet().size() == 1)
        schemaUri = handler.IncludeUrisGet().front();
    if (errorHandler != nullptr) errorHandler->resetErrors();
    ModelFinish();
}

String modelReader::ModelFileGet(const String& uri) {
    String path;
    resolver.Get()->PathResolve(uri, String(u".xml"), path);
    return path;
}

DataCache::IModelVq* modelReader::ModelCurrentGet() {
    // An empty stack is an error and not a null result, so the callers use the returned model
    // without a test.
    if (modelStack.empty()) DataCache::ErrorCodeThrow(DataCache::cErrInvalidModel);
    return modelStack.back();
}

String modelReader::SchemaFileCreate() {
    String path;
    resolver.Get()->PathResolveExt(schemaUri, String(u".xsd"), path);
    // The base model's schema is shipped with the model directory: never made here.
    if (schemaUri.CompareNoCase(DataCache::kBaseModelUri) == 0) return path;
    try {
        const String modelFile = ModelFileGet(schemaUri);
        // The schema is made again only when it is older than the model file; otherwise the
        // existing path is returned as it is.
        if (oq::util::file::FileIsOlder(path, modelFile)) {
            // Constructing the object is the whole step: nothing else is called on it.
            schemaCreator creator(resolver.Get(), ModelCurrentGet(), path, baseModelUri);
        }
        return path;
    } catch (const xercesc::DOMException&) {
    } catch (const xercesc::XMLException&) {
    } catch (const DataCache::cErrCodeVq&) {
    } catch (const DataCache::ToIntMsgVq&) {
    }
    // The four kinds of exception caught above end here, where the failure is logged. Exceptions
    // of other types pass on to the caller.
    if (log != nullptr)
        log->Error() << u"Error: Unable to create schema file \"" << path << u"\"!\n";
    // An empty path tells the caller that there is no schema, the same result as when no
    // validation was asked for.
    return String();
}

// --- Callbacks -------------------------------------------------------------------------------

DataCache::IEnumerationVq* modelReader::EnumerationBegin(xercesc::AttributeList& attributes) {
    // Created during the parse, so that the attributes made in ModelFinish can look the
    // enumeration up by its local name.
    return ModelCurrentGet()->EnumerationCreate(LocalPart(attributes.getValue(kNameAttribute)));
}

void modelReader::EnumerationItemAdd(DataCache::IEnumerationVq* enumeration,
                                     xercesc::AttributeList& attributes) {
    if (enumeration == nullptr) return;
    const XMLCh* name = attributes.getValue(kNameAttribute);
    std::int32_t value = 0;
    // The flag keeps an item with the value 0 apart from an item without a value, for which a null
    // pointer is passed.
    const bool valued = ItemValueRead(attributes.getValue(kValueAttribute), value);
    enumeration->ItemAdd(name != nullptr ? name : u"", valued ? &value : nullptr);
}

modelItem* modelReader::EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) {
    // The tree under rootItem owns the item, so the pointers kept in the lists and the one
    // returned stay good as long as the reader lives.
    modelItem* item = rootItem.ChildAdd(name, &attributes);
    if (item == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    // A redeclaration waits for the end even if its supertype is already there. The number beside
    // the item is handed to EntityCreate later as `redeclare`.
    if (TextIs(item->AttributeText(kDerivationAttribute), kRedeclarationText)) {
        deferredRedeclarations.push_back({item, 1});
    } else if (ModelCurrentGet()->EntityFind(
                   LocalPart(item->AttributeText(kSuperTypesAttribute))) == nullptr) {
        // The supertype may be a redeclaration, made at the end of the model: wait for it.
        deferredRedeclarations.push_back({item, 0});
    } else {
        EntityCreate(*item, 0);
    }
    // The item is returned even if its entity has not been made yet. Its children are read later,
    // in EntityAttributesCreate.
    return item;
}

void modelReader::BaseModelInclude(const String& uri) {
    DataCache::IModelVq* model = ModelCurrentGet();
    // A base model that is already present changes nothing, not even baseModelUri, which is passed
    // on when the schema is made.
    if (model->BaseModelHas(uri.CStr())) return;
    baseModelUri = uri;
    model->BaseModelAdd(uri.CStr(), DataCache::kBaseModelBits);
}

void modelReader::ModelFinish() {
    // Must come first: it adds the late entities to pendingEntities, and a relation made in the
    // next step can refer to any of them.
    DerivedEntitiesCreate();
    for (modelItem* item : pendingEntities) EntityAttributesCreate(*item);
    pendingEntities.clear();
    // Comes last because an inverse attribute may belong to an entity whose attributes were
    // created after the relation.
    InversesSet();
}

bool modelReader::IncludeBegin(const String& name, const String& uri) {
    // A model that is still being read is not entered again, which ends circular includes: if B is
    // open and something below it includes B, the answer is false. Case is ignored.
    for (const String& reading : includesReading)
        if (reading.CompareNoCase(uri) == 0) return false;
    DataCache::IModelVq* sub = ModelCurrentGet()->IncludeAdd(name.CStr(), uri.CStr());
    if (sub == nullptr) return false;
    // Both stacks grow together, and only when true is returned. Calling IncludeEnd after a false
    // result would take away the enclosing model.
    includesReading.push_back(uri);
    modelStack.push_back(sub);
    return true;
}

void modelReader::IncludeEnd() {
    if (!modelStack.empty()) modelStack.pop_back();
    if (!includesReading.empty()) includesReading.pop_back();
}

String modelReader::ModelUriGet() {
    return modelUri;
}

// --- Entities --------------------------------------------------------------------------------

DataCache::IEntityVq* modelReader::EntityCreate(modelItem& item, std::uint32_t redeclare) {
    // These names point into the item's own block and hold because the item is not changed in this
    // function.
    const char16_t* name = LocalPart(item.AttributeText(kNameAttribute));
    const char16_t* super = LocalPart(item.AttributeText(kSuperTypesAttribute));
    DataCache::IModelVq* model = ModelCurrentGet();
    DataCache::IEntityVq* supertype = model->EntityFind(super);
    // DerivedEntitiesCreate relies on this throw to report an extension whose supertype never
    // appeared.
    if (supertype == nullptr)
        throw DataCache::ToIntMsgVq(
            DataCache::cErrEntityNotFound,
            String(u"Supertype \"") + super + u"\" of entity \"" + name + u"\"");
    DataCache::IEntityVq* entity = nullptr;
    try {
        entity = model->EntityCreate(name, supertype, redeclare);
    } catch (const DataCache::cErrCodeVq& code) {
        // Keeps the host's error code and adds the name of the entity.
        throw DataCache::ToIntMsgVq(
            code, String(u"Unable to create entity \"") + name + u"\"!. Does it already exist?");
    }
    if (TextIs(item.AttributeText(kAbstractAttribute), kTrueText))
        entity->PropertySet(DataCache::kPropertyAbstract, kTrueText);
    // Queued after the entity exists; a failed creation leaves no entry behind. The attributes
    // follow in ModelFinish.
    pendingEntities.push_back(&item);
    return entity;
}

void modelReader::DerivedEntitiesCreate() {
    // Goes round as long as entities are created, since each new one may be the supertype of
    // another. If B waits for A, and A, listed after B, waits for the existing X, the first round
    // makes A and keeps B, and the second makes B.
    while (!deferredRedeclarations.empty()) {
        const std::size_t count = deferredRedeclarations.size();
        std::vector<Deferred> left;
        DataCache::IModelVq* model = ModelCurrentGet();
        for (const Deferred& deferred : deferredRedeclarations) {
            if (model->EntityFind(LocalPart(deferred.item->AttributeText(kSuperTypesAttribute))) !=
                nullptr) {
                EntityCreate(*deferred.item, deferred.redeclare);
            } else {
                left.push_back(deferred);
            }
        }
        deferredRedeclarations.swap(left);
        // Fewer left than before means progress, so another round is worthwhile. Without this test
        // a supertype that never appears would keep the loop running forever.
        if (deferredRedeclarations.size() < count) continue;

        String text(
            u"One or all of the following derived entities could not be created! "
            u"(Entities:");
        bool redeclarations = false;
        for (const Deferred& deferred : deferredRedeclarations) {
            // Extensions are left out of the list, because they may be waiting for one of the
            // redeclarations named here.
            if (deferred.redeclare == 0) continue;
            redeclarations = true;
            text += u" ";
            text += deferred.item->AttributeText(kNameAttribute);
        }
        // The loop ends by an exception in either case: here with all the redeclarations left, or
        // below from EntityCreate, which finds no supertype for the first extension.
        if (redeclarations) {
            text += u" ) Probably their supertyp does not exist!";
            throw DataCache::ToIntMsgVq(DataCache::cErrInvalidModel, text);
        }
        // Only extensions are left: the first one's supertype is missing.
        EntityCreate(*deferredRedeclarations.front().item, 0);
    }
}

void modelReader::EntityAttributesCreate(const modelItem& item) {
    DataCache::IEntityVq* entity =
        ModelCurrentGet()->EntityGetByName(LocalPart(item.AttributeText(kNameAttribute)));
    for (std::uint32_t i = 0; i < item.ChildCount(); ++i) ChildCreate(entity, *item.ChildGet(i));
}

void modelReader::ChildCreate(DataCache::IEntityVq* entity, const modelItem& child) {
    // A base name decides before the element name does, so a derived attribute or relation never
    // takes the plain path. An element that is neither kind is passed over without an error.
    if (*child.AttributeText(kBaseAttribute) != 0) {
        AttributeDeriveCreate(entity, child);
    } else if (TextIs(child.NameGet().CStr(), kAttributeElement)) {
        DataAttributeCreate(entity, child);
    } else if (TextIs(child.NameGet().CStr(), kReferenceElement)) {
        RelationCreate(entity, child);
    }
}

// --- Attributes ------------------------------------------------------------------------------

void modelReader::NameSplit(const char16_t* name, String& prefix, String& local) {
    const char16_t* rest = LocalPart(name);
    // Without a prefix LocalPart gives back the same pointer. A null name yields two empty texts.
    if (rest == name || name == nullptr) {
        prefix = String();
        local = String(name != nullptr ? name : u"");
        return;
    }
    // The extra 1 leaves out the separator: if the local part starts at offset 4, the prefix has 3
    // units.
    prefix = String(name, static_cast<std::uint32_t>(rest - name - 1));
    local = String(rest);
}

std::uint32_t modelReader::TypeRead(const modelItem& item) {
    return DataTypeFromName(item.AttributeText(kTypeAttribute));
}

std::uint32_t modelReader::RefTypeGet(const modelItem& item) {
    return RefTypeRead(item.AttributeText(kRefTypeAttribute));
}

void modelReader::OccurrenceRead(const modelItem& item, std::int64_t& min, std::int64_t& max) {
    min = MinOccursRead(item.AttributeText(kMinOccursAttribute));
    max = MaxOccursRead(item.AttributeText(kMaxOccursAttribute));
}

bool modelReader::OneValueHas(const modelItem& item) {
    // Exactly one child counts as a default value. With none, or with two or more, the attribute
    // is created without a default.
    return item.ChildCount() == 1;
}

void modelReader::DataAttributeCreate(DataCache::IEntityVq* entity, const modelItem& item) {
    const char16_t* name = item.AttributeText(kNameAttribute);
    std::int64_t min = 0;
    std::int64_t max = 0;
    OccurrenceRead(item, min, max);
    DataCache::IAttributeVq* attribute = nullptr;
    const char16_t* typeName = item.AttributeText(kTypeAttribute);
    if (TextIs(typeName, kEnumTypeName)) {
        DataCache::IEnumerationVq* enumeration = ModelCurrentGet()->EnumerationGetByName(
            LocalPart(item.AttributeText(kReferenceAttribute)));
        // The default has to be read before the attribute is created, because it is an argument of
        // the creating call.
        if (OneValueHas(item)) {
            DataCache::ValueArrayVq defaults;
            DefaultValueSet(entity, item, 8, defaults, enumeration);
            attribute =
                entity->EnumAttributeCreateWithDefault(name, enumeration, min, max, defaults);
        } else {
            attribute = entity->EnumAttributeCreate(name, enumeration, min, max);
        }
    } else {
        const std::uint32_t type = DataTypeFromName(typeName);
        if (OneValueHas(item)) {
            DataCache::ValueArrayVq defaults;
            DefaultValueSet(entity, item, type, defaults, nullptr);
            attribute = entity->AttributeCreateWithDefault(name, type, min, max, defaults);
        } else {
            attribute = entity->AttributeCreate(name, type, min, max);
        }
    }
    // The attribute is marked external only if the text is exactly kTrueText; an absent key gives
    // "" and leaves it unmarked.
    if (attribute != nullptr && TextIs(item.AttributeText(kExternalAttribute), kTrueText))
        attribute->ExternalSet();
}

void modelReader::RelationCreate(DataCache::IEntityVq* entity, const modelItem& item) {
    const char16_t* name = item.AttributeText(kNameAttribute);
    std::int64_t min = 0;
    std::int64_t max = 0;
    OccurrenceRead(item, min, max);
    const char16_t* targetName = LocalPart(item.AttributeText(kReferenceAttribute));
    DataCache::IEntityVq* target = ModelCurrentGet()->EntityFind(targetName);
    // All waiting entities have been created by now, so the order of definitions in the file is no
    // reason for a missing target.
    if (target == nullptr)
        throw DataCache::ToIntMsgVq(kStem, 708, DataCache::cErrEntityNotFound)
            << entity->NameGet() << u"." << name << u" refers to an entity (" << targetName
            << u") that does not exist.";
    DataCache::IAttributeVq* relation =
        entity->RelationCreate(name, target, min, max, RefTypeGet(item));
    const char16_t* inverse = item.AttributeText(kInverseAttribute);
    // The inverse is only noted here, by name, since the attribute on the other side may not exist
    // yet. InversesSet resolves it.
    if (*inverse != 0) pendingInverses.emplace_back(relation, String(targetName), String(inverse));
}

void modelReader::AttributeDeriveCreate(DataCache::IEntityVq* entity, const modelItem& item) {
    const char16_t* name = item.AttributeText(kNameAttribute);
    const char16_t* base = item.AttributeText(kBaseAttribute);
    if (TextIs(item.NameGet().CStr(), kAttributeElement)) {
        // The base attribute is looked up from the supertype and not on the entity itself. An
        // entity without a supertype ends in the same error, with an empty supertype name.
        DataCache::IEntityVq* supertype = entity->SuperTypeGet();
        DataCache::IAttributeVq* baseAttribute =
            supertype != nullptr ? supertype->AttributeFind(base) : nullptr;
        if (baseAttribute == nullptr)
            throw DataCache::ToIntMsgVq(
                DataCache::cErrAttributeNotFound,
                String(u"Unable to add attribute \"") + name + u"\" to entity \"" +
                    entity->NameGet() + u"\" because base attribute \"" + base +
                    u"\" does not exist on supertype \"" +
                    (supertype != nullptr ? supertype->NameGet() : String()) + u"\"!\n");
        // The default is read by the type and enumeration of the base attribute; a type written on
        // the item itself is not consulted.
        if (OneValueHas(item)) {
            DataCache::ValueArrayVq defaults;
            DefaultValueSet(entity, item, baseAttribute->DataTypeGet(), defaults,
                            baseAttribute->EnumerationGet());
            entity->AttributeRedeclareWithDefault(name, baseAttribute, defaults);
        } else {
            entity->AttributeRedeclare(name, baseAttribute);
        }
    } else if (TextIs(item.NameGet().CStr(), kReferenceElement)) {
        const char16_t* targetName = LocalPart(item.AttributeText(kReferenceAttribute));
        DataCache::IEntityVq* target = ModelCurrentGet()->EntityGetByName(targetName);
        // Unlike the branch above, this one passes the base on by name without looking it up
        // first.
        DataCache::IAttributeVq* relation = entity->RelationRedeclare(name, base, target);
        const char16_t* inverse = item.AttributeText(kInverseAttribute);
        if (*inverse != 0)
            pendingInverses.emplace_back(relation, String(targetName), String(inverse));
    }
}

void modelReader::DefaultValueSet(DataCache::IEntityVq* entity, const modelItem& item,
                                  std::uint32_t type, DataCache::ValueArrayVq& values,
                                  DataCache::IEnumerationVq* enumeration) {
    // There must be a first child: the callers check OneValueHas before they call. A value child
    // stores its text under its own element name, which is why an element name serves as the key
    // here.
    const char16_t* text = item.ChildGet(0)->AttributeText(kValueElement);
    codec.ValuesReadAll(text, nullptr, type, values);
    // A value array the host's memory cannot hold comes back empty: that default would be lost.
    if (type == 8 ? values.CountGet() != 1 : values.CountGet() == 0 && !Blank(text))
        DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
    // For a plain data type the values just read are the result. What follows replaces the name of
    // an enumeration item by that item's text.
    if (enumeration == nullptr) return;
    // Taken before `values` is overwritten, and needed again for the error message.
    const String written = values.StringGet();
    try {
        values = enumeration->ItemTextGet(written.CStr());
    } catch (const DataCache::cErrCodeVq& code) {
        DataCache::IModelVq* defining = entity->DefiningModelGet();
        // An unknown item name is forgiven in an entity defined by the report model: the default
        // becomes empty and the attribute is still created. For other models it is an error that
        // lists the available names.
        if (defining != nullptr &&
            defining->NamespaceUriGet().CompareNoCase(DataCache::kReportModelUri) == 0) {
            values.Clear();
            return;
        }
        String names;
        const std::int32_t count = enumeration->ItemCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (i != 0) names += u", ";
            names += enumeration->ItemNameGet(i);
        }
        throw DataCache::ToIntMsgVq(kStem, 669, code)
            << u"The enumeration attribute \"" << item.AttributeText(kNameAttribute)
            << u"\" at the entity \"" << entity->NameGet() << u"\" has an invalid default value \""
            << written << u"\"." << u" The available values are: " << names << u".\n";
    }
    // The text of an enumeration item must come back as exactly one value, or the default would be
    // lost without notice.
    if (values.CountGet() != 1) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
}

void modelReader::InversesSet() {
    for (const PendingInverse& pending : pendingInverses) {
        DataCache::IEntityVq* entity = pending.relation->EntityGet();
        // Searches from the model of the relation's own entity, which need not be the one on top
        // of modelStack.
        DataCache::IEntityVq* target = entity->ModelGet()->EntityFind(pending.targetName.CStr());
        if (target == nullptr)
            throw DataCache::ToIntMsgVq(kStem, 410, DataCache::cErrInvalidModel)
                << u"The entity \"" << pending.targetName
                << u"\" used as reference type for the relation \"" << pending.relation->NameGet()
                << u"\" at \"" << entity->NameGet() << u"\" << does not exist.";
        // This test is the reason for the late step: run before all attributes exist, it would
        // reject inverses that are defined further on.
        if (target->AttributeFind(pending.inverseName.CStr()) == nullptr)
            throw DataCache::ToIntMsgVq(kStem, 415, DataCache::cErrInvalidModel)
                << u"The attribute \"" << pending.relation->NameGet() << u"\" at \""
                << entity->NameGet() << u"\" uses inverse attribute \"" << pending.inverseName
                << u"\" to the entity \"" << pending.targetName << u"\" that does not exist.";
        pending.relation->InverseSet(pending.targetName.CStr(), pending.inverseName.CStr());
    }
    // Emptied once all are set, so that another ModelFinish does not set them again.
    pendingInverses.clear();
}

// --- Entry points ----------------------------------------------------------------------------

void ModelRead(DataCache::Logging::ILog* log, UriResolver* resolver, ErrorHandler* errorHandler,
               const String& headerPath, DataCache::IModelVq* model, bool validate,
               String& schemaPath) {
    modelReader reader(resolver, log, errorHandler, headerPath, model);
    reader.Read();
    // Assigned on every normal return, so an old path does not remain in the caller's text. If
    // Read throws, the text is left as it was.
    schemaPath = validate ? reader.SchemaFileCreate() : String();
}

void ModelReadWithInclude(DataCache::Logging::ILog* log, UriResolver* resolver,
                          ErrorHandler* errorHandler, const String& modelText, bool include,
                          xercesc::DOMElement* element, DataCache::IModelVq* model, bool validate,
                          String& schemaPath) {
    modelReader reader(resolver, log, errorHandler, modelText, model);
    // Nothing is being read yet, so false means that the host gave no submodel; the definitions
    // then go into `model` itself.
    const bool pushed = reader.IncludeBegin(String(), modelText);
    reader.ReadIntoElement(include, element);
    // Closed before the schema is made, so that SchemaFileCreate works with `model` and not with
    // the submodel. After an exception no closing is needed, as the stacks go with the reader.
    if (pushed) reader.IncludeEnd();
    schemaPath = validate ? reader.SchemaFileCreate() : String();
}

}  // namespace QRV
