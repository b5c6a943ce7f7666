/*
 * Works on bare runs of elements described by a tag, a pointer and a count, for containers that
 * keep those three. Numeric tags select a C++ type to read through, strings go through their own
 * assignment and comparison, references are compared by identity, then by id and name, and the
 * rest is handled as bytes. Element access validates before it computes an address and reports
 * failures by throwing a bare error code. Nothing here keeps state between calls.
 */
#include "host/value_elements.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/string_base.h"
#include "foundation/text_compare.h"
#include "foundation/timestamp.h"
#include "host/error_code_throw.h"
#include "host/host_object.h"
#include "host/interfaces/plugin_instance.h"

namespace DataCache::detail {

namespace {

using oq::rgo::String;

// Also serves as the byte offset of an index. Both factors are widened before multiplying, as 2^30
// doubles already take 2^33 bytes. The count must not be negative, or the cast turns it into a
// huge size.
std::size_t RunBytes(std::uint32_t tag, std::int32_t count) noexcept {
    return static_cast<std::size_t>(QrvDataTypeByteSize(tag)) * static_cast<std::size_t>(count);
}

// Assigns in the direction that an overlap of target and source leaves intact.
void StringsCopy(String* target, const String* source, std::int32_t count) {
    if (target == source) return;
    if (target < source) {
        for (std::int32_t i = 0; i < count; ++i) target[i] = source[i];
    } else {
        // With source in slots 0 to 2 and target in 1 to 3, going down writes slot 3, 2, then 1.
        // Going up would overwrite slot 1 before it was read.
        for (std::int32_t i = count; i-- > 0;) target[i] = source[i];
    }
}

template <class To, class From>
To Convert(From value) noexcept {
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
        // NaN fails both range tests below and would reach the cast, which is undefined for it.
        if (std::isnan(value)) return 0;
        // The limits as From are exact powers of two (or 0), so the tests are exact.
        constexpr From low = static_cast<From>(std::numeric_limits<To>::min());
        constexpr From high = static_cast<From>(std::numeric_limits<To>::max());
        if (value <= low) return std::numeric_limits<To>::min();
        // The test must be >= and not >: the int32 maximum becomes 2147483648 as a float, a value
        // the cast could not hold.
        if (value >= high) return std::numeric_limits<To>::max();
        return static_cast<To>(value);
    } else if constexpr (std::is_same_v<From, double> && std::is_same_v<To, float>) {
        constexpr double most = std::numeric_limits<float>::max();
        // Casting a double beyond the float range is undefined, so it is turned into an infinity
        // first. NaN fails both tests and is cast as it is.
        if (value > most) return std::numeric_limits<float>::infinity();
        if (value < -most) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    } else {
        // Integers are not saturated, unlike floating values: 300 read as uint8 gives 44, while
        // 300.0 gives 255.
        return static_cast<To>(value);
    }
}

template <class To, class From>
To ConvertAt(const void* data, std::int32_t index) noexcept {
    return Convert<To>(static_cast<const From*>(data)[index]);
}

// The C runtime's sign-aware floating-point classes (_fpclass).
enum class FloatClass {
    kSignallingNan,
    kQuietNan,
    kNegInf,
    kNegNormal,
    kNegDenormal,
    kNegZero,
    kPosZero,
    kPosDenormal,
    kPosNormal,
    kPosInf
};

template <class F>
FloatClass ClassOf(F value) noexcept {
    using Bits = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;
    // digits counts the implicit leading bit, so this is the top stored fraction bit: bit 22 for
    // float, bit 51 for double. It is set in a quiet NaN.
    constexpr Bits quietBit = Bits{1} << (std::numeric_limits<F>::digits - 2);
    const bool negative = std::signbit(value);
    switch (std::fpclassify(value)) {
        case FP_NAN:
            return (std::bit_cast<Bits>(value) & quietBit) != 0 ? FloatClass::kQuietNan
                                                                : FloatClass::kSignallingNan;
        case FP_INFINITE:
            return negative ? FloatClass::kNegInf : FloatClass::kPosInf;
        case FP_ZERO:
            return negative ? FloatClass::kNegZero : FloatClass::kPosZero;
        case FP_SUBNORMAL:
            return negative ? FloatClass::kNegDenormal : FloatClass::kPosDenormal;
        default:
            return negative ? FloatClass::kNegNormal : FloatClass::kPosNormal;
    }
}

template <class F>
bool FloatsEqual(const F* a, const F* b, std::int32_t count, F epsilon) noexcept {
    for (std::int32_t i = 0; i < count; ++i) {
        const FloatClass kind = ClassOf(a[i]);
        // Classes must match before values count: +0 and -0 differ, while two quiet NaNs are equal
        // whatever their other bits.
        if (kind != ClassOf(b[i])) return false;
        const bool finite = kind == FloatClass::kNegNormal || kind == FloatClass::kNegDenormal ||
                            kind == FloatClass::kPosDenormal || kind == FloatClass::kPosNormal;
        // The tolerance scales with a, so the order of the operands matters: 1 against 1 - epsilon
        // is equal, but 1 - epsilon against 1 is not. Signs already match here, so the subtraction
        // cannot overflow.
        if (finite && a[i] != b[i] && std::fabs(a[i] - b[i]) > std::fabs(a[i]) * epsilon) {
            return false;
        }
    }
    return true;
}

bool ReferencesEqual(IPluginInstanceVq* const* a, IPluginInstanceVq* const* b, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        // Covers two nulls as well, so the next test only has to reject a single null before it
        // calls through both pointers.
        if (a[i] == b[i]) continue;
        if (a[i] == nullptr || b[i] == nullptr || a[i]->IdGet() != b[i]->IdGet()) return false;
        String nameA;
        String nameB;
        a[i]->EntityNameGet(nameA);
        b[i]->EntityNameGet(nameB);
        if (nameA.Compare(nameB) != 0) return false;
    }
    return true;
}

bool StringsEqual(const String* a, const String* b, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (a[i].Compare(b[i]) != 0) return false;
    }
    return true;
}

}  // namespace

void ElementsCopy(std::uint32_t tag, void* target, const void* source, std::int32_t count) {
    // Also keeps a negative count from becoming a huge size in RunBytes.
    if (count <= 0) return;
    if (tag == kQrvString) {
        StringsCopy(static_cast<String*>(target), static_cast<const String*>(source), count);
    } else {
        // References pass through here as plain pointers; no reference is taken for the copy.
        std::memmove(target, source, RunBytes(tag, count));
    }
}

void* StorageCopy(std::uint32_t tag, const void* source, std::int32_t count) {
    // ElementsCopy assigns strings, so this depends on the host handing out constructed elements
    // for the string tag.
    void* storage = HostMemoryAlloc(tag, count);
    if (storage == nullptr) return nullptr;
    try {
        ElementsCopy(tag, storage, source, count);
    } catch (...) {
        HostMemoryFree(tag, storage);
        throw;
    }
    return storage;
}

void* ElementAddress(std::uint32_t tag, void* data, std::int32_t count, std::int32_t index) {
    // Must come before the address is computed: an unknown tag has size 0, so every index would
    // yield the start of the data.
    if (!IsValueTag(tag)) ErrorCodeThrow(cErrUnsupportedType);
    if (index < 0 || index >= count) ErrorCodeThrow(cErrOutOfRange);
    if (data == nullptr) ErrorCodeThrow(cErrNoStorage);
    return static_cast<unsigned char*>(data) + RunBytes(tag, index);
}

const void* ElementChecked(std::uint32_t tag, const void* data, std::int32_t count,
                           std::int32_t index, std::uint32_t expected) {
    if (tag != expected) ErrorCodeThrow(cErrWrongType);
    // The index is tested before the storage, so an empty container without storage reports out of
    // range, not missing storage.
    if (index < 0 || index >= count) ErrorCodeThrow(cErrOutOfRange);
    if (data == nullptr) ErrorCodeThrow(cErrNoStorage);
    return static_cast<const unsigned char*>(data) + RunBytes(tag, index);
}

template <class T>
T ElementConverted(std::uint32_t tag, const void* data, std::int32_t count, std::int32_t index) {
    // The tag is judged last here, unlike in ElementChecked: a bad index into a run of strings
    // gives the range error, not the type error.
    if (index < 0 || index >= count) ErrorCodeThrow(cErrOutOfRange);
    if (data == nullptr) ErrorCodeThrow(cErrInvalidState);
    switch (tag) {
        case kQrvU8:
            return ConvertAt<T, std::uint8_t>(data, index);
        case kQrvI16:
            return ConvertAt<T, std::int16_t>(data, index);
        case kQrvI32:
            return ConvertAt<T, std::int32_t>(data, index);
        case kQrvI64:
            return ConvertAt<T, std::int64_t>(data, index);
        case kQrvF32:
            return ConvertAt<T, float>(data, index);
        case kQrvF64:
            return ConvertAt<T, double>(data, index);
        case kQrvU64:
            return ConvertAt<T, std::uint64_t>(data, index);
        case kQrvU32:
            return ConvertAt<T, std::uint32_t>(data, index);
        case kQrvU16:
            return ConvertAt<T, std::uint16_t>(data, index);
        case kQrvI8:
            return ConvertAt<T, std::int8_t>(data, index);
        default:
            ErrorCodeThrow(cErrWrongType);
    }
}

// The template body is visible only in this file, so callers elsewhere can link only to the types
// instantiated here. A new result type needs its own line.
template double ElementConverted<double>(std::uint32_t, const void*, std::int32_t, std::int32_t);
template float ElementConverted<float>(std::uint32_t, const void*, std::int32_t, std::int32_t);
template std::uint8_t ElementConverted<std::uint8_t>(std::uint32_t, const void*, std::int32_t,
                                                     std::int32_t);
template std::int16_t ElementConverted<std::int16_t>(std::uint32_t, const void*, std::int32_t,
                                                     std::int32_t);
template std::int32_t ElementConverted<std::int32_t>(std::uint32_t, const void*, std::int32_t,
                                                     std::int32_t);
template std::int64_t ElementConverted<std::int64_t>(std::uint32_t, const void*, std::int32_t,
                                                     std::int32_t);
template std::uint64_t ElementConverted<std::uint64_t>(std::uint32_t, const void*, std::int32_t,
                                                       std::int32_t);
template std::uint32_t ElementConverted<std::uint32_t>(std::uint32_t, const void*, std::int32_t,
                                                       std::int32_t);
template std::uint16_t ElementConverted<std::uint16_t>(std::uint32_t, const void*, std::int32_t,
                                                       std::int32_t);
template std::int8_t ElementConverted<std::int8_t>(std::uint32_t, const void*, std::int32_t,
                                                   std::int32_t);

bool ElementsEqual(std::uint32_t tag, const void* a, const void* b, std::int32_t count) {
    // Comes before the null test, so empty runs are equal even if just one side has storage.
    if (count <= 0 || a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    switch (tag) {
        case kQrvF32:
            return FloatsEqual(static_cast<const float*>(a), static_cast<const float*>(b), count,
                               1.1920929e-7f);
        case kQrvF64:
            return FloatsEqual(static_cast<const double*>(a), static_cast<const double*>(b), count,
                               2.220446049250313e-16);
        case kQrvString:
            return StringsEqual(static_cast<const String*>(a), static_cast<const String*>(b),
                                count);
        case kQrvReference:
            return ReferencesEqual(static_cast<IPluginInstanceVq* const*>(a),
                                   static_cast<IPluginInstanceVq* const*>(b), count);
        default:
            // Integers and times end up here.
            return std::memcmp(a, b, RunBytes(tag, count)) == 0;
    }
}

// The pointers are left in the run, so a second call on the same run would release each reference
// again.
void ReferencesRelease(void* data, std::int32_t count) {
    IPluginInstanceVq** references = static_cast<IPluginInstanceVq**>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        if (references[i] != nullptr) references[i]->Release();
    }
}

}  // namespace DataCache::detail
