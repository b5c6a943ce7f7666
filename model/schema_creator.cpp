/*
 * Generates the XML schema of a host model as UTF-8 text and puts it in place of the schema file.
 * The constructor does the whole job: SchemaInit, ModelTypesAdd, then SchemaWrite. Three buffers
 * are filled side by side: schemaElement gets the head and leaves the schema, t_data and its
 * choice open, dataChoice gets the elements of that choice, and types gets the type definitions.
 * This lets one pass over the entities feed two places of the document. SchemaWrite joins the
 * buffers in that order and closes the open tags, so its closing tags must match what SchemaInit
 * opened.
 */
#include "model/schema_creator.h"

#include <string>

#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/file_replace.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/file_error_throw.h"
#include "host/interfaces/attribute.h"
#include "host/interfaces/entity.h"
#include "host/interfaces/enumeration.h"
#include "host/interfaces/model.h"
#include "host/interfaces/namespace_base.h"
#include "host/xml_text_sanitize.h"
#include "platform/code_page.h"
#include "platform/last_error.h"

namespace QRV {

namespace {

using oq::rgo::String;

constexpr char kLineEnd[] = "\r\n";
// Guesses of the text one definition takes, so that the sections grow seldom.
constexpr std::size_t kEntityTextGuess = 2048;
constexpr std::size_t kEnumerationTextGuess = 512;

// Two spaces a level, so level 3 gives six.
void Indent(std::string& section, std::uint32_t level) {
    section.append(2 * level, ' ');
}

// ASCII markup of the document's own.
void Ascii(std::string& section, const char16_t* text) {
    // The cast keeps the low byte alone, so the text must be ASCII. Names and values that come
    // from the model go through ValueAppend instead.
    for (; *text != 0; ++text) section += static_cast<char>(*text);
}

// An attribute value: units XML forbids become '_', then the markup characters and the white
// space that attribute normalisation would change are written as references, in UTF-8.
void ValueAppend(std::string& section, const char16_t* text) {
    // A null text adds nothing, so AttributeAppend then writes an empty value.
    if (text == nullptr) return;
    // Text made up of units from 0x20 to 0x7F needs no sanitizing and is used where it stands. Tab
    // and line breaks count as not plain and take the sanitizer's way too.
    bool plain = true;
    for (const char16_t* at = text; *at != 0; ++at) {
        if (*at < 0x20 || *at >= 0x80) {
            plain = false;
            break;
        }
    }
    // Declared outside the branch because the sanitized text may live in it and is read until the
    // function returns.
    String storage;
    const char16_t* units = text;
    if (!plain) units = oq::xml::XmlTextSanitize(text, storage);
    const char16_t* run = nullptr;  // a run of units outside ASCII, encoded in one conversion
    // The loop has no end condition on purpose: the terminating zero must pass through the body,
    // so that a run reaching the end of the text is converted before case 0 returns.
    for (const char16_t* at = units;; ++at) {
        // Both halves of a surrogate pair are above 0x80 and so stay in one run; converted apart
        // they would not make a valid character.
        if (*at >= 0x80) {
            if (run == nullptr) run = at;
            continue;
        }
        if (run != nullptr) {
            const int length = static_cast<int>(at - run);
            const std::size_t start = section.size();
            // Three bytes a unit is the most UTF-8 needs: a surrogate pair takes four bytes for
            // two units. For the two units é and € six bytes are added, five are written (2 + 3),
            // and the resize after the conversion drops the sixth.
            section.resize(start + 3 * static_cast<std::size_t>(length));
            const int written = oq::platform::ToNarrow(oq::platform::kCodePageUtf8, run, length,
                                                       section.data() + start, 3 * length);
            // A run holds at least one unit, so a result of zero can only mean failure, not an
            // empty conversion.
            if (written <= 0) DataCache::ErrorCodeThrow(DataCache::cErrInternal);
            section.resize(start + static_cast<std::size_t>(written));
            run = nullptr;
        }
        switch (*at) {
            case 0:
                return;
            case u'&':
                section += "&amp;";
                break;
            case u'<':
                section += "&lt;";
                break;
            case u'>':
                section += "&gt;";
                break;
            case u'"':
                section += "&quot;";
                break;
            case u'\t':
                section += "&#x9;";
                break;
            case u'\n':
                section += "&#xA;";
                break;
            case u'\r':
                section += "&#xD;";
                break;
            default:
                // Units from 0x80 up never get here, so the cast loses nothing.
                section += static_cast<char>(*at);
                break;
        }
    }
}

// Starts with a space so that calls can follow TagOpen and one another directly. The name is
// copied unescaped and must be plain ASCII markup; the value may be model text.
void AttributeAppend(std::string& section, const char16_t* name, const char16_t* value) {
    section += ' ';
    Ascii(section, name);
    section += "=\"";
    ValueAppend(section, value);
    section += '"';
}

// "<name" at the level's indent; the caller adds attributes and the end of the tag.
void TagOpen(std::string& section, std::uint32_t level, const char16_t* name) {
    Indent(section, level);
    section += '<';
    Ascii(section, name);
}

void TagClose(std::string& section, std::uint32_t level, const char16_t* name) {
    Indent(section, level);
    section += "</";
    Ascii(section, name);
    section += '>';
    section += kLineEnd;
}

// The file-layer failure of a step of the write, as a host error.
[[noreturn]] void WriteFailed(std::int32_t code, const char16_t* lead, const String& path,
                              std::uint32_t line) {
    // Builds a message such as: Unable to replace "model.xsd"! (system error text).
    String message(lead);
    message += u" \"";
    message += path;
    message += u"\"! (";
    message += oq::util::file::SystemErrorText(oq::platform::LastErrorGet());
    message += u')';
    QRV::FileErrorThrow(oq::util::file::Exception(code, message, "schemaCreator", line));
}

}  // namespace

// Numbers not listed, 10 among them, give null, which AttributeTypeNameGet turns into an empty
// name. ListTypeNameGet covers the same numbers, so an attribute has a type name in both forms or
// in neither.
const char16_t* schemaCreator::ScalarTypeNameGet(std::uint32_t type) noexcept {
    switch (type) {
        case 1:
            // The host's type 1 holds 0 to 255.
            return u"xsd:unsignedByte";
        case 2:
            return u"xsd:short";
        case 3:
            return u"xsd:int";
        case 4:
            return u"xsd:long";
        case 5:
            return u"xsd:float";
        case 6:
            return u"xsd:double";
        case 7:
            return u"xsd:dateTime";
        case 8:
        case 9:
            return u"xsd:string";
        case 11:
            return u"xsd:unsignedLong";
        case 12:
            return u"xsd:unsignedInt";
        case 13:
            return u"xsd:unsignedShort";
        case 14:
            return u"xsd:byte";
        default:
            return nullptr;
    }
}

const char16_t* schemaCreator::ListTypeNameGet(std::uint32_t type) noexcept {
    switch (type) {
        case 1:
            return u"kor:t_byteList";
        case 2:
            return u"kor:t_shortList";
        case 3:
            return u"kor:t_intList";
        case 4:
            return u"kor:t_longList";
        case 5:
            return u"kor:t_floatList";
        case 6:
            return u"kor:t_doubleList";
        case 7:
            return u"kor:t_timeList";
        case 8:
            return u"kor:t_stringList";
        case 9:
        case 11:
        case 12:
        case 13:
        case 14:
            // The base schema has no list types for these.
            return u"xsd:string";
        default:
            return nullptr;
    }
}

// Color becomes __Color_list. EnumerationTypeAdd defines the type under this name and
// AttributeTypeNameGet refers to it, so both must get the name from here or the schema would point
// to an undefined type.
std::u16string schemaCreator::ListComplexTypeNameGet(const String& enumerationName) {
    std::u16string name(u"__");
    name.append(enumerationName.Begin(), enumerationName.End());
    name += u"_list";
    return name;
}

std::u16string schemaCreator::AttributeTypeNameGet(DataCache::IAttributeVq* attribute,
                                                   std::int64_t max) {
    DataCache::IEnumerationVq* const enumeration = attribute->EnumerationGet();
    // An enumeration takes precedence over the data type. With a maximum of 1, Color gives
    // kor:Color; with 5 it gives kor:__Color_list.
    if (enumeration != nullptr) {
        const String name = enumeration->NameGet();
        if (max != 1) return u"kor:" + ListComplexTypeNameGet(name);
        return u"kor:" + std::u16string(name.Begin(), name.End());
    }
    const std::uint32_t type = attribute->DataTypeGet();
    // Whatever differs from 1 means a list, including 0 and negative maxima. Type 3 gives xsd:int
    // for a maximum of 1 and kor:t_intList otherwise.
    const char16_t* const typeName = max != 1 ? ListTypeNameGet(type) : ScalarTypeNameGet(type);
    return typeName != nullptr ? std::u16string(typeName) : std::u16string();
}

schemaCreator::schemaCreator(UriResolver* resolver, DataCache::IModelVq* model,
                             const String& outputPath, const String& baseModelUri)
    : baseModelUri(baseModelUri), resolver(resolver) {
    // The order matters: the head must exist before SchemaWrite joins the buffers, and the file is
    // not touched until the whole text has been built. The model must not be null, as
    // ModelTypesAdd uses it untested.
    SchemaInit();
    ModelTypesAdd(model);
    SchemaWrite(outputPath);
}

schemaCreator::~schemaCreator() = default;

void schemaCreator::ElementAdd(std::string& section, std::uint32_t level, const char16_t* name,
                               const char16_t* type, const char16_t* minOccurs,
                               const char16_t* maxOccurs, const char16_t* form) {
    TagOpen(section, level, u"xsd:element");
    AttributeAppend(section, u"name", name);
    // A null type leaves the attribute out altogether, where a null passed on to AttributeAppend
    // would write an empty one.
    if (type != nullptr) AttributeAppend(section, u"type", type);
    AttributeAppend(section, u"minOccurs", minOccurs);
    AttributeAppend(section, u"maxOccurs", maxOccurs);
    AttributeAppend(section, u"form", form);
    section += "/>";
    section += kLineEnd;
}

void schemaCreator::SchemaInit() {
    // A head already built is kept; running on would append a second XML declaration and a second
    // set of open tags.
    if (!schemaElement.empty()) return;
    // The base model's schema: the built-in one when no other base model was met.
    String basePath;
    resolver.Get()->PathResolve(
        baseModelUri.IsEmpty() ? String(DataCache::kBaseModelUri) : baseModelUri, String(u".xsd"),
        basePath);
    // schemaLocation holds a URI, so the resolved file path is converted first.
    const String location = domHelper::PathToUri(basePath);

    schemaElement.reserve(1024);
    schemaElement += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>";
    schemaElement += kLineEnd;
    TagOpen(schemaElement, 0, u"xsd:schema");
    AttributeAppend(schemaElement, u"xmlns:xsd", xercesc::SchemaSymbols::fgURI_SCHEMAFORSCHEMA);
    // The prefix and the target namespace are the same, so kor: names reach both the types defined
    // here and those of the included base schema.
    AttributeAppend(schemaElement, u"xmlns:kor", DataCache::kSchemaNamespace);
    AttributeAppend(schemaElement, u"targetNamespace", DataCache::kSchemaNamespace);
    schemaElement += '>';
    schemaElement += kLineEnd;
    TagOpen(schemaElement, 1, u"xsd:include");
    AttributeAppend(schemaElement, u"schemaLocation", location.CStr());
    schemaElement += "/>";
    schemaElement += kLineEnd;
    // t_data is a choice repeated without limit, which lets a header hold its data elements in
    // whatever order and number. The tags of the schema, this type and the choice stay open for
    // SchemaWrite to close.
    TagOpen(schemaElement, 1, u"xsd:complexType");
    AttributeAppend(schemaElement, u"name", u"t_data");
    schemaElement += '>';
    schemaElement += kLineEnd;
    TagOpen(schemaElement, 2, u"xsd:choice");
    AttributeAppend(schemaElement, u"minOccurs", u"0");
    AttributeAppend(schemaElement, u"maxOccurs", u"unbounded");
    schemaElement += '>';
    schemaElement += kLineEnd;
}

void schemaCreator::ModelTypesAdd(DataCache::IModelVq* model) {
    const std::int32_t enumerations = model->EnumerationCount();
    const std::int32_t entities = model->EntityCount();
    // Negative counts are taken as 0, since a cast to size_t would turn them into a huge
    // reservation. Ten enumerations and twenty entities reserve 10 * 512 + 20 * 2048 = 46080
    // bytes.
    types.reserve(static_cast<std::size_t>(enumerations > 0 ? enumerations : 0) *
                      kEnumerationTextGuess +
                  static_cast<std::size_t>(entities > 0 ? entities : 0) * kEntityTextGuess);
    // The fixed part on top leaves room for the elements SequenceTypesAdd appends whatever the
    // model holds.
    dataChoice.reserve(static_cast<std::size_t>(entities > 0 ? entities : 0) * 128 + 2048);
    for (std::int32_t index = 0; index < enumerations; ++index) {
        DataCache::IEnumerationVq* const enumeration = model->EnumerationGet(index);
        if (enumeration != nullptr) EnumerationTypeAdd(enumeration);
    }
    // One visit per entity: its type and its data element.
    for (std::int32_t index = 0; index < entities; ++index) {
        DataCache::IEntityVq* const entity = model->EntityGet(index);
        // Entities of included models are taken as well, unlike in modelWriter::Write, because the
        // base model's schema is the only one this schema includes. An entity that is its own base
        // type gets neither a type nor a data element.
        if (entity == nullptr || entity->BaseTypeGet() == entity) continue;
        EntityTypeAdd(entity);
        DataElementsAdd(entity);
    }
    SequenceTypesAdd();
}

// Adds two types for an enumeration: a simple type for a single value, which lists the item names
// and not their numbers, and a complex type for lists of them.
void schemaCreator::EnumerationTypeAdd(DataCache::IEnumerationVq* enumeration) {
    const String name = enumeration->NameGet();
    TagOpen(types, 1, u"xsd:simpleType");
    AttributeAppend(types, u"name", name.CStr());
    types += '>';
    types += kLineEnd;
    TagOpen(types, 2, u"xsd:restriction");
    AttributeAppend(types, u"base", u"xsd:string");
    const std::int32_t items = enumeration->ItemCount();
    // Without items the restriction is closed at once. Having no facets, it then accepts the same
    // texts as xsd:string.
    if (items <= 0) {
        types += "/>";
        types += kLineEnd;
    } else {
        types += '>';
        types += kLineEnd;
        for (std::int32_t index = 0; index < items; ++index) {
            TagOpen(types, 3, u"xsd:enumeration");
            AttributeAppend(types, u"value", enumeration->ItemNameGet(index).CStr());
            types += "/>";
            types += kLineEnd;
        }
        TagClose(types, 2, u"xsd:restriction");
    }
    TagClose(types, 1, u"xsd:simpleType");

    TagOpen(types, 1, u"xsd:complexType");
    AttributeAppend(types, u"name", ListComplexTypeNameGet(name).c_str());
    types += '>';
    types += kLineEnd;
    TagOpen(types, 2, u"xsd:sequence");
    types += '>';
    types += kLineEnd;
    // The simple type above is defined in the target namespace, so it is referred to with the kor:
    // prefix. The list holds its values as child elements named s, none or more.
    const std::u16string itemType = u"kor:" + std::u16string(name.Begin(), name.End());
    ElementAdd(types, 3, u"s", itemType.c_str(), u"0", u"unbounded", u"unqualified");
    TagClose(types, 2, u"xsd:sequence");
    TagClose(types, 1, u"xsd:complexType");
}

void schemaCreator::EntityTypeAdd(DataCache::IEntityVq* entity) {
    const String name = entity->NameGet();
    TagOpen(types, 1, u"xsd:complexType");
    AttributeAppend(types, u"name", name.CStr());
    types += '>';
    types += kLineEnd;
    // xsd:all lets the attribute elements stand in an order of their own, at the price that none
    // may occur twice; several values therefore share one element, as AttributeElementAdd
    // arranges.
    TagOpen(types, 2, u"xsd:all");
    types += '>';
    types += kLineEnd;
    const std::int32_t attributes = entity->AttributeCount();
    for (std::int32_t index = 0; index < attributes; ++index) {
        DataCache::IAttributeVq* const attribute = entity->AttributeGet(index);
        if (attribute == nullptr) continue;
        // The relation of this name is skipped because the fixed element after the loop stands for
        // it. Writing both would declare the same element twice within one xsd:all.
        if (attribute->DataTypeGet() == 9 &&
            attribute->NameGet().Compare(u"instance_attributes") == 0) {
            continue;
        }
        AttributeElementAdd(attribute);
    }
    ElementAdd(types, 3, u"instance_attributes", u"kor:t_instance_attributes", u"0", u"1",
               u"unqualified");
    TagClose(types, 2, u"xsd:all");
    // XML Schema wants attribute declarations after the content group, so this must follow the
    // closing of xsd:all. Being of type xsd:ID, the value must be unique within a document.
    TagOpen(types, 2, u"xsd:attribute");
    AttributeAppend(types, u"name", u"id");
    AttributeAppend(types, u"type", u"xsd:ID");
    AttributeAppend(types, u"use", u"required");
    types += "/>";
    types += kLineEnd;
    TagClose(types, 1, u"xsd:complexType");
}

void schemaCreator::AttributeElementAdd(DataCache::IAttributeVq* attribute) {
    std::int64_t min = 0;
    std::int64_t max = 0;
    attribute->OccurrenceGet(min, max);
    // Elements of xsd:all occur at most once: minOccurs is 0 or 1, and 0 for an attribute with
    // a default, which a header may leave out.
    const bool optional = min <= 0 || (min == 1 && max == 1 && attribute->DefaultHas());
    const String name = attribute->NameGet();
    TagOpen(types, 3, u"xsd:element");
    AttributeAppend(types, u"name", name.CStr());
    AttributeAppend(types, u"form", u"unqualified");
    AttributeAppend(types, u"minOccurs", optional ? u"0" : u"1");
    AttributeAppend(types, u"maxOccurs", u"1");
    // An external attribute gets an unnamed type in place of a type name, whatever its data type
    // and maximum. Simple content with an extension is how XML Schema adds an attribute to an
    // element that holds plain text; the added one may be left out, as no use is given.
    if (attribute->ExternalGet() != 0) {
        types += '>';
        types += kLineEnd;
        TagOpen(types, 4, u"xsd:complexType");
        types += '>';
        types += kLineEnd;
        TagOpen(types, 5, u"xsd:simpleContent");
        types += '>';
        types += kLineEnd;
        TagOpen(types, 6, u"xsd:extension");
        AttributeAppend(types, u"base", u"kor:t_shortList");
        types += '>';
        types += kLineEnd;
        TagOpen(types, 7, u"xsd:attribute");
        AttributeAppend(types, u"form", u"unqualified");
        AttributeAppend(types, u"name", u"external");
        AttributeAppend(types, u"type", u"xsd:string");
        types += "/>";
        types += kLineEnd;
        TagClose(types, 6, u"xsd:extension");
        TagClose(types, 5, u"xsd:simpleContent");
        TagClose(types, 4, u"xsd:complexType");
        TagClose(types, 3, u"xsd:element");
        return;
    }
    const std::u16string type = AttributeTypeNameGet(attribute, max);
    // An element without a type accepts any content in XML Schema, so a data type without a name
    // does not make the schema invalid.
    if (!type.empty()) AttributeAppend(types, u"type", type.c_str());
    types += "/>";
    types += kLineEnd;
}

// The element and its type both bear the entity's name. XML Schema keeps elements and types in
// separate name spaces, so the two do not clash.
void schemaCreator::DataElementsAdd(DataCache::IEntityVq* entity) {
    const String name = entity->NameGet();
    const std::u16string type = u"kor:" + std::u16string(name.Begin(), name.End());
    ElementAdd(dataChoice, 3, name.CStr(), type.c_str(), u"0", u"unbounded", u"unqualified");
}

void schemaCreator::SequenceTypesAdd() {
    // These elements do not depend on the model. Their types are not defined by this class, so the
    // included base schema has to supply them.
    static constexpr const char16_t* kSequences[][2] = {
        {u"byte_sequence", u"kor:t_byte_sequence"},
        {u"short_sequence", u"kor:t_short_sequence"},
        {u"long_sequence", u"kor:t_long_sequence"},
        {u"longlong_sequence", u"kor:t_longlong_sequence"},
        {u"float_sequence", u"kor:t_float_sequence"},
        {u"string_sequence", u"kor:t_string_sequence"},
        {u"double_sequence", u"kor:t_double_sequence"},
        {u"time_sequence", u"kor:t_time_sequence"},
    };
    for (const auto& sequence : kSequences) {
        ElementAdd(dataChoice, 3, sequence[0], sequence[1], u"0", u"unbounded", u"unqualified");
    }
}

void schemaCreator::SchemaWrite(const String& path) {
    std::string bytes;
    // The extra 128 bytes cover the three closing tags, which take 19, 22 and 15 bytes with indent
    // and line end, 56 together.
    bytes.reserve(schemaElement.size() + dataChoice.size() + types.size() + 128);
    bytes += schemaElement;
    bytes += dataChoice;
    // The choice and t_data must be closed before the types are added, because type definitions
    // belong directly under the schema. The levels 2, 1 and 0 are those SchemaInit opened the tags
    // with.
    TagClose(bytes, 2, u"xsd:choice");
    TagClose(bytes, 1, u"xsd:complexType");
    bytes += types;
    TagClose(bytes, 0, u"xsd:schema");

    namespace code = oq::util::file::code;
    // The text goes to a temporary file beside the target and takes its place at Commit, so a
    // failed Open or Write is reported before the target is replaced.
    oq::rgo::osdep::FileReplacement replacement;
    if (!replacement.Open(path.CStr())) {
        WriteFailed(code::kOpenFailed, u"Unable to create a temporary file beside", path, 371);
    }
    if (!replacement.Write(bytes.data(), bytes.size())) {
        WriteFailed(code::kWriteFailed, u"Unable to write the schema file", path, 374);
    }
    // A failed Commit throws in both cases below; Replaced decides which message tells the caller
    // whether the old or the new schema is now at the path.
    if (!replacement.Commit()) {
        if (!replacement.Replaced()) {
            WriteFailed(code::kOpenFailed, u"Unable to replace", path, 378);
        }
        // The new schema is in place; only the sync of its folder failed.
        WriteFailed(code::kOpenFailed, u"Unable to commit the folder of", path, 381);
    }
}

}  // namespace QRV
