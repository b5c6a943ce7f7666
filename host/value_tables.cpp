/*
 * Answers lookups between value-type tags, element sizes and names from constant tables. Names are
 * found by a linear scan in both directions, and the first match wins, so the order of entries
 * matters where a tag occurs twice. A failed lookup gives a fallback value instead of an error.
 */
#include "host/value_tables.h"

#include <iterator>

#include "foundation/text_compare.h"

namespace DataCache {

namespace {

struct TagName {
    std::uint32_t tag;
    const char16_t* name;
};

constexpr TagName kAttributeElements[] = {
    {kQrvU8, u"byte_attribute"},       {kQrvI16, u"short_attribute"},
    {kQrvI32, u"long_attribute"},      {kQrvF32, u"float_attribute"},
    {kQrvF64, u"double_attribute"},    {kQrvTime, u"time_attribute"},
    {kQrvString, u"string_attribute"},
};

constexpr TagName kSequenceElements[] = {
    {kQrvU8, u"byte_sequence"},       {kQrvI16, u"short_sequence"},  {kQrvI32, u"long_sequence"},
    {kQrvF32, u"float_sequence"},     {kQrvF64, u"double_sequence"}, {kQrvTime, u"time_sequence"},
    {kQrvString, u"string_sequence"},
};

// Name to tag; the first entry of a tag is also its name.
constexpr TagName kDataTypeNames[] = {
    {kQrvNone, u"DT_UNKNOWN"}, {kQrvU8, u"DT_BYTE"},    {kQrvI16, u"DT_SHORT"},
    {kQrvI16, u"DT_BOOLEAN"},  {kQrvI32, u"DT_LONG"},   {kQrvI64, u"DT_LONGLONG"},
    {kQrvF32, u"DT_FLOAT"},    {kQrvF64, u"DT_DOUBLE"}, {kQrvF32, u"DT_COMPLEX"},
    {kQrvF64, u"DT_DCOMPLEX"}, {kQrvTime, u"DT_DATE"},  {kQrvString, u"DT_STRING"},
    {kQrvReference, u"DT_ID"}, {10, u"DT_BLOB"},        {kQrvU8, u"DT_BYTESTR"},
};

template <std::size_t N>
const char16_t* NameOf(const TagName (&table)[N], std::uint32_t tag,
                       const char16_t* missing) noexcept {
    for (const TagName& entry : table) {
        if (entry.tag == tag) return entry.name;
    }
    return missing;
}

template <std::size_t N>
std::uint32_t TagOf(const TagName (&table)[N], const char16_t* name) {
    // Null is handled before the scan, so CompareOrdinal is not handed a null name.
    if (name == nullptr) return kQrvNone;
    for (const TagName& entry : table) {
        if (oq::rgo::CompareOrdinal(entry.name, name) == 0) return entry.tag;
    }
    return kQrvNone;
}

}  // namespace

std::uint32_t QrvDataTypeByteSize(std::uint32_t tag) noexcept {
    // The tag is the index, so entries must stay in tag order. Tags 0 and 10 hold 0, and the bound
    // check gives 0 from 15 up.
    static constexpr std::uint8_t kSizes[] = {0, 1, 2, 4, 8, 4, 8, 16, 24, 8, 0, 8, 4, 2, 1};
    return tag < std::size(kSizes) ? kSizes[tag] : 0;
}

const char16_t* QrvAttributeElementFromDataType(std::uint32_t tag) noexcept {
    return NameOf(kAttributeElements, tag, u"");
}

std::uint32_t QrvDataTypeFromAttributeElement(const char16_t* name) {
    return TagOf(kAttributeElements, name);
}

const char16_t* QrvSequenceElementFromDataType(std::uint32_t tag) noexcept {
    // Tags without a sequence name borrow that of another type: 12 becomes 6 and gives
    // "double_sequence", 14 becomes 2 and gives "short_sequence". The attribute lookup does no
    // such folding, so both give "" there.
    switch (tag) {
        case kQrvI64:
        case kQrvU64:
        case kQrvU32:
        case kQrvU16:
            tag = kQrvF64;
            break;
        case kQrvI8:
            tag = kQrvI16;
            break;
        default:
            break;
    }
    return NameOf(kSequenceElements, tag, u"");
}

const char16_t* QrvDataTypeNameGet(std::uint32_t tag) noexcept {
    // Tag 9 is named by an alias only, so it reads as unknown.
    if (tag == kQrvReference) return u"DT_UNKNOWN";
    // Aliases do not survive a round trip: "DT_BOOLEAN" gives tag 2, which reads back as
    // "DT_SHORT".
    return NameOf(kDataTypeNames, tag, u"DT_UNKNOWN");
}

std::uint32_t QrvDataTypeFromName(const char16_t* name) {
    // A result of 0 is ambiguous, as "DT_UNKNOWN" and an unlisted name both give it.
    return TagOf(kDataTypeNames, name);
}

}  // namespace DataCache
