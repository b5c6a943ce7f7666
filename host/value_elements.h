// Element-level work on typed value storage {tag, data, count}: copying, checked access,
// converting reads and comparison. The containers (value_storage.h) are built on these.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/string_fwd.h"
#include "host/value_tables.h"

namespace oq::rgo {
struct Timestamp;
}  // namespace oq::rgo

namespace DataCache {

class IPluginInstanceVq;

// The tag whose element type is T; no other type has one.
template <class T>
struct QrvTag;
template <>
struct QrvTag<std::uint8_t> : std::integral_constant<std::uint32_t, kQrvU8> {};
template <>
struct QrvTag<std::int16_t> : std::integral_constant<std::uint32_t, kQrvI16> {};
template <>
struct QrvTag<std::int32_t> : std::integral_constant<std::uint32_t, kQrvI32> {};
template <>
struct QrvTag<std::int64_t> : std::integral_constant<std::uint32_t, kQrvI64> {};
template <>
struct QrvTag<float> : std::integral_constant<std::uint32_t, kQrvF32> {};
template <>
struct QrvTag<double> : std::integral_constant<std::uint32_t, kQrvF64> {};
template <>
struct QrvTag<oq::rgo::Timestamp> : std::integral_constant<std::uint32_t, kQrvTime> {};
template <>
struct QrvTag<oq::rgo::String> : std::integral_constant<std::uint32_t, kQrvString> {};
template <>
struct QrvTag<IPluginInstanceVq*> : std::integral_constant<std::uint32_t, kQrvReference> {};
template <>
struct QrvTag<std::uint64_t> : std::integral_constant<std::uint32_t, kQrvU64> {};
template <>
struct QrvTag<std::uint32_t> : std::integral_constant<std::uint32_t, kQrvU32> {};
template <>
struct QrvTag<std::uint16_t> : std::integral_constant<std::uint32_t, kQrvU16> {};
template <>
struct QrvTag<std::int8_t> : std::integral_constant<std::uint32_t, kQrvI8> {};
template <class T>
inline constexpr std::uint32_t kQrvTagOf = QrvTag<T>::value;

namespace detail {

// Counts taken from callers: below 0 acts as 0.
constexpr std::int32_t CountClamp(std::int32_t count) noexcept {
    return count < 0 ? 0 : count;
}

// Whether a tag names a value type (1 to 9, 11 to 14).
inline bool IsValueTag(std::uint32_t tag) noexcept {
    return QrvDataTypeByteSize(tag) != 0;
}

// Copies `count` elements of `tag` into constructed target elements: strings by assignment,
// everything else bytewise. Target and source may overlap.
void ElementsCopy(std::uint32_t tag, void* target, const void* source, std::int32_t count);

// New host storage of `count` (> 0) elements of `tag` holding a copy of `source`; null when the
// host refuses. A throwing string copy frees the storage again and passes on.
void* StorageCopy(std::uint32_t tag, const void* source, std::int32_t count);

// The address of element `index`: bare 20 for a tag outside the table, 14 for an index below 0
// or at or beyond the count, 26 when there is no storage.
void* ElementAddress(std::uint32_t tag, void* data, std::int32_t count, std::int32_t index);

// Element `index` of the expected tag: bare 23 for another tag, 14 for an index outside the
// count, 26 when there is no storage.
const void* ElementChecked(std::uint32_t tag, const void* data, std::int32_t count,
                           std::int32_t index, std::uint32_t expected);

// Element `index` converted to T: bare 14 for an index outside the count, 21 when there is no
// storage, 23 for times, strings, references and tags outside the table. Floating values
// truncate toward zero and saturate when converted to integers (NaN gives 0).
template <class T>
T ElementConverted(std::uint32_t tag, const void* data, std::int32_t count, std::int32_t index);

// Equality of two element runs of one tag and count, as asked of the first (see IsEqual).
bool ElementsEqual(std::uint32_t tag, const void* a, const void* b, std::int32_t count);

// Releases every non-null reference of a run of tag 9.
void ReferencesRelease(void* data, std::int32_t count);

}  // namespace detail
}  // namespace DataCache
