// The model-definition format: its element and attribute names, its literals and the readers of
// its attribute texts. Element names are compared on their local part (after the first ':'),
// exactly.
#pragma once

#include <cstdint>

namespace QRV {

// Elements.
inline constexpr char16_t kModelElement[] = u"model";
inline constexpr char16_t kIncludeElement[] = u"include";
inline constexpr char16_t kEnumerationElement[] = u"enumeration";
inline constexpr char16_t kItemElement[] = u"item";
inline constexpr char16_t kEntityElement[] = u"entity";
inline constexpr char16_t kAttributeElement[] = u"attribute";
inline constexpr char16_t kReferenceElement[] = u"reference";
inline constexpr char16_t kValueElement[] = u"value";

// Attributes.
inline constexpr char16_t kNsUriAttribute[] = u"nsUri";
inline constexpr char16_t kNameAttribute[] = u"name";
inline constexpr char16_t kValueAttribute[] = u"value";
inline constexpr char16_t kSuperTypesAttribute[] = u"superTypes";
inline constexpr char16_t kDerivationAttribute[] = u"derivation";
inline constexpr char16_t kAbstractAttribute[] = u"abstract";
inline constexpr char16_t kTypeAttribute[] = u"type";
inline constexpr char16_t kReferenceAttribute[] = u"reference";
inline constexpr char16_t kMinOccursAttribute[] = u"minOccurs";
inline constexpr char16_t kMaxOccursAttribute[] = u"maxOccurs";
inline constexpr char16_t kExternalAttribute[] = u"external";
inline constexpr char16_t kBaseAttribute[] = u"base";
inline constexpr char16_t kRefTypeAttribute[] = u"refType";
inline constexpr char16_t kInverseAttribute[] = u"inverse";

// Literals.
inline constexpr char16_t kRedeclarationText[] = u"redeclaration";
inline constexpr char16_t kTrueText[] = u"true";
inline constexpr char16_t kUnboundedText[] = u"unbounded";
inline constexpr char16_t kCompositionText[] = u"composition";
inline constexpr char16_t kEnumTypeName[] = u"eEnumKor";
// The prefix of every element the model writer writes.
inline constexpr char16_t kModelPrefix[] = u"kor";

// The text after the first ':' of a name (the whole text without one); no copy. Null gives "".
const char16_t* LocalPart(const char16_t* name) noexcept;
// Whether two texts are equal unit by unit; null counts as "".
bool TextIs(const char16_t* text, const char16_t* expected) noexcept;

// The data type names of the `type` attribute and their host type tags, in the order the model
// writer looks a tag up (the first name of a tag is the one it writes).
struct DataTypeName {
    const char16_t* name;
    std::uint32_t type;
};
inline constexpr DataTypeName kDataTypeNames[] = {
    {u"eInt8Kor", 1},   {u"eUInt8Kor", 1},   {u"eInt16Kor", 2},   {u"eInt32Kor", 3},
    {u"eInt64Kor", 4},  {u"eFloat32Kor", 5}, {u"eFloat64Kor", 6}, {u"eTimeKor", 7},
    {u"eStringKor", 8}, {u"eUInt64Kor", 11}, {u"eUInt32Kor", 12}, {u"eUInt16Kor", 13},
    {u"eSInt8Kor", 14},
};
// The host type of a type name (exact); 0 for any other text.
std::uint32_t DataTypeFromName(const char16_t* text) noexcept;
// The name the writer writes for a host type; null for a type without one.
const char16_t* DataTypeNameOf(std::uint32_t type) noexcept;

// minOccurs: a leading decimal integer (blanks and one sign allowed, saturating); absent or no
// digits: 0.
std::int64_t MinOccursRead(const char16_t* text) noexcept;
// maxOccurs: "unbounded" is -1, otherwise as MinOccursRead.
std::int64_t MaxOccursRead(const char16_t* text) noexcept;
// An item's value: false when the attribute is absent (null), else the leading decimal integer
// (saturating at the i32 limits, no digits give 0).
bool ItemValueRead(const char16_t* text, std::int32_t& value) noexcept;
// refType: exactly "composition" is 1 (composition), anything else 2 (aggregation).
std::uint32_t RefTypeRead(const char16_t* text) noexcept;

}  // namespace QRV
