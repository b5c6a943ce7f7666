// The host's value-type tags: element sizes, the element names of the header and the host's
// data-type names.
#pragma once

#include <cstdint>

namespace DataCache {

// Value-type tags. 0 is no type; 10 and everything above 14 are no value types.
enum QrvDataType : std::uint32_t {
    kQrvNone = 0,
    kQrvU8 = 1,
    kQrvI16 = 2,
    kQrvI32 = 3,
    kQrvI64 = 4,
    kQrvF32 = 5,
    kQrvF64 = 6,
    kQrvTime = 7,       // oq::rgo::Timestamp
    kQrvString = 8,     // oq::rgo::String
    kQrvReference = 9,  // DataCache::IPluginInstanceVq*
    kQrvU64 = 11,
    kQrvU32 = 12,
    kQrvU16 = 13,
    kQrvI8 = 14,
};

// Bytes per element; 0 for tag 0, tag 10 and tags above 14.
std::uint32_t QrvDataTypeByteSize(std::uint32_t tag) noexcept;

// "byte_attribute" .. "string_attribute" for tags 1, 2, 3, 5, 6, 7 and 8; "" for any other.
const char16_t* QrvAttributeElementFromDataType(std::uint32_t tag) noexcept;
// The inverse: the whole name compared exactly; null or any other name gives 0.
std::uint32_t QrvDataTypeFromAttributeElement(const char16_t* name);
// "byte_sequence" .. "string_sequence" after folding 4, 11, 12 and 13 to 6 and 14 to 2; "" for
// 0, 9 and any tag without a name.
const char16_t* QrvSequenceElementFromDataType(std::uint32_t tag) noexcept;

// The host's data-type names: "DT_BYTE" .. "DT_BLOB"; "DT_UNKNOWN" for 0, 9 and the rest.
const char16_t* QrvDataTypeNameGet(std::uint32_t tag) noexcept;
// The inverse (exact comparison), with the aliases "DT_BOOLEAN" 2, "DT_COMPLEX" 5,
// "DT_DCOMPLEX" 6, "DT_ID" 9 and "DT_BYTESTR" 1; null or any other name gives 0.
std::uint32_t QrvDataTypeFromName(const char16_t* name);

}  // namespace DataCache
