// Signed 128-bit fixed-point numbers with 64 fraction bits (whole part in the high, fraction in
// the low 64 bits, two's complement), and the 128-bit arithmetic beneath them.
#pragma once

#include <compare>
#include <cstdint>

namespace oq::rgo {

__extension__ typedef unsigned __int128 UInt128;
__extension__ typedef __int128 Int128;

struct Fixed128 {
    UInt128 bits = 0;  // two's complement of value x 2^64

    static constexpr Fixed128 FromParts(std::int64_t whole, std::uint64_t fraction) {
        return Fixed128{(static_cast<UInt128>(static_cast<std::uint64_t>(whole)) << 64) | fraction};
    }
    constexpr std::uint64_t Low() const { return static_cast<std::uint64_t>(bits); }
    constexpr std::int64_t High() const { return static_cast<std::int64_t>(bits >> 64); }
    constexpr bool IsNegative() const { return (bits >> 127) != 0; }

    friend constexpr bool operator==(Fixed128 a, Fixed128 b) = default;
    // Signed order.
    friend constexpr std::strong_ordering operator<=>(Fixed128 a, Fixed128 b) {
        return static_cast<Int128>(a.bits) <=> static_cast<Int128>(b.bits);
    }
};

inline constexpr Fixed128 kFixed128Max{~static_cast<UInt128>(0) >> 1};
inline constexpr Fixed128 kFixed128Min{static_cast<UInt128>(1) << 127};

// The status of a conversion whose value does not fit the target type, or whose type code is
// unknown.
inline constexpr std::int32_t kFixed128DoesNotFit = -50175;

// Target types of Fixed128Convert, numbered as the host's value type tags.
enum Fixed128Target : std::int32_t {
    kFixed128ToU8 = 1,
    kFixed128ToI16 = 2,
    kFixed128ToI32 = 3,
    kFixed128ToI64 = 4,
    kFixed128ToF32 = 5,
    kFixed128ToF64 = 6,
    kFixed128ToU64 = 11,
    kFixed128ToU32 = 12,
    kFixed128ToU16 = 13,
    kFixed128ToI8 = 14,
};

// d x 2^64 truncated toward zero (wrapping beyond 128 bits); infinity and NaN give kFixed128Max,
// or kFixed128Min when negative.
Fixed128 Fixed128FromDouble(double d);

// The wrapping sum of both doubles taken as Fixed128FromDouble.
Fixed128 Fixed128FromDoubles(double whole, double part);

// The value as a double, summed from its four 32-bit words upwards (the magnitude for a negative
// value, then negated).
double Fixed128ToDouble(Fixed128 v);

// Two's complement negation (bitwise complement, then + 1); kFixed128Min stays itself.
Fixed128 Fixed128Negate(Fixed128 v);
void Fixed128Increment(Fixed128& v);

// Shifts by any count: left fills with 0 (128 and more give 0); right is arithmetic (128 and
// more give all sign bits).
Fixed128 Fixed128ShiftLeft(Fixed128 v, std::uint32_t count);
Fixed128 Fixed128ShiftRight(Fixed128 v, std::uint32_t count);

// a + b + carry and a - b - borrow, wrapping; carry and borrow are read and then set to the
// carry out of (borrow into) the top bit.
Fixed128 Fixed128Add(Fixed128 a, Fixed128 b, bool& carry);
Fixed128 Fixed128Subtract(Fixed128 a, Fixed128 b, bool& borrow);

// Integer product and division of the raw signed 128-bit values: the product wraps; the quotient
// truncates toward zero and the remainder takes the dividend's sign. A zero divisor gives
// quotient 0 and remainder = dividend; kFixed128Min / -1 wraps to kFixed128Min, remainder 0.
Fixed128 Fixed128Multiply(Fixed128 a, Fixed128 b);
void Fixed128Divide(Fixed128 dividend, Fixed128 divisor, Fixed128& quotient, Fixed128& remainder);

// |a - b| <= tolerance, both taken as doubles.
bool Fixed128NearlyEqual(Fixed128 a, Fixed128 b, double tolerance);

// Writes the value to *out as the type of `target` (integers: the whole part truncated toward
// zero). Answers 0, or kFixed128DoesNotFit when the value was saturated to the type's range or
// the type code is unknown (then nothing is written).
std::int32_t Fixed128Convert(Fixed128 v, std::int32_t target, void* out);

}  // namespace oq::rgo
