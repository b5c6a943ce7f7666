/*
 * Calculates with signed 64.64 fixed-point numbers held in one unsigned 128-bit integer, where
 * overflow wraps by definition. Operations that depend on the sign take the magnitude, work
 * unsigned and negate the result at the end, which makes them truncate toward zero. Conversions to
 * integers drop the fraction and saturate, while those to floating point go through a sum of four
 * weighted words.
 */
#include "foundation/fixed128.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace oq::rgo {
namespace {

// The weights of the 32-bit words w0 (lowest) to w3.
constexpr double kWordWeight[4] = {0x1p-64, 0x1p-32, 1.0, 0x1p32};

// kFixed128Min negates to itself, yet its bits read as unsigned are 2^127, the right magnitude.
UInt128 Magnitude(Fixed128 v) { return v.IsNegative() ? Fixed128Negate(v).bits : v.bits; }

// Saturates the signed whole part to [lo, hi] and stores it as T.
template <class T>
std::int32_t StoreInteger(Int128 whole, void* out) {
    // 128 bits hold both the limits of each target type and the whole part, so the comparisons are
    // exact for signed and unsigned types alike.
    constexpr Int128 lo = std::numeric_limits<T>::min();
    constexpr Int128 hi = std::numeric_limits<T>::max();
    std::int32_t status = 0;
    if (whole < lo) {
        whole = lo;
        status = kFixed128DoesNotFit;
    } else if (whole > hi) {
        whole = hi;
        status = kFixed128DoesNotFit;
    }
    const T value = static_cast<T>(whole);
    // A byte copy, so `out` needs no alignment for T.
    std::memcpy(out, &value, sizeof value);
    return status;
}

}  // namespace

Fixed128 Fixed128FromDouble(double d) {
    const std::uint64_t raw = std::bit_cast<std::uint64_t>(d);
    const bool negative = (raw >> 63) != 0;
    const std::int32_t exponent = static_cast<std::int32_t>((raw >> 52) & 0x7FF);
    if (exponent == 0x7FF) return negative ? kFixed128Min : kFixed128Max;
    // Adds the implicit leading bit. Zero and subnormals get it too, but their exponent field of 0
    // shifts everything out.
    const Fixed128 significand{(raw & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)};
    // The double is significand x 2^(exponent - 1075), and the result needs another factor of
    // 2^64. For 1.0 the exponent is 1023 and the shift -12, so 2^52 becomes 2^64.
    const std::int32_t shift = 1011 - exponent;
    const Fixed128 magnitude = shift >= 0
                                   ? Fixed128ShiftRight(significand, static_cast<std::uint32_t>(shift))
                                   : Fixed128ShiftLeft(significand, static_cast<std::uint32_t>(-shift));
    return negative ? Fixed128Negate(magnitude) : magnitude;
}

Fixed128 Fixed128FromDoubles(double whole, double part) {
    return Fixed128{Fixed128FromDouble(whole).bits + Fixed128FromDouble(part).bits};
}

double Fixed128ToDouble(Fixed128 v) {
    const UInt128 magnitude = Magnitude(v);
    double sum = 0.0;
    for (std::uint32_t word = 0; word < 4; ++word) {
        // Each word converts exactly, but the sum may round. For 1.5 word 1 gives 0.5 and word 2
        // gives 1.
        sum += static_cast<double>(static_cast<std::uint32_t>(magnitude >> (32 * word))) *
               kWordWeight[word];
    }
    return v.IsNegative() ? -sum : sum;
}

Fixed128 Fixed128Negate(Fixed128 v) { return Fixed128{~v.bits + 1}; }

void Fixed128Increment(Fixed128& v) { ++v.bits; }

Fixed128 Fixed128ShiftLeft(Fixed128 v, std::uint32_t count) {
    // C++ leaves a shift by the full width or more undefined, hence the test.
    return Fixed128{count >= 128 ? UInt128{0} : v.bits << count};
}

Fixed128 Fixed128ShiftRight(Fixed128 v, std::uint32_t count) {
    const UInt128 fill = v.IsNegative() ? ~UInt128{0} : UInt128{0};
    if (count >= 128) return Fixed128{fill};
    // Flipping a negative value lets zeros shift in, and flipping back makes them ones. Raw -5 by
    // 1: 4 becomes 2, then -3, so it rounds down.
    return Fixed128{((v.bits ^ fill) >> count) ^ fill};
}

Fixed128 Fixed128Add(Fixed128 a, Fixed128 b, bool& carry) {
    const UInt128 partial = a.bits + b.bits;
    const UInt128 sum = partial + (carry ? 1 : 0);
    // The carry can arise in either addition, but not in both: all ones plus 0 plus a carry wraps
    // in the second.
    carry = partial < a.bits || sum < partial;
    return Fixed128{sum};
}

Fixed128 Fixed128Subtract(Fixed128 a, Fixed128 b, bool& borrow) {
    // Saved first because `borrow` is overwritten before the final subtraction.
    const UInt128 borrowIn = borrow ? 1 : 0;
    const UInt128 partial = a.bits - b.bits;
    borrow = a.bits < b.bits || partial < borrowIn;
    return Fixed128{partial - borrowIn};
}

// The low 128 bits of a product are the same for signed and unsigned operands. Nothing is scaled
// back: raw 3 times raw 5 is raw 15.
Fixed128 Fixed128Multiply(Fixed128 a, Fixed128 b) { return Fixed128{a.bits * b.bits}; }

void Fixed128Divide(Fixed128 dividend, Fixed128 divisor, Fixed128& quotient, Fixed128& remainder) {
    if (divisor.bits == 0) {
        quotient = Fixed128{};
        remainder = dividend;
        return;
    }
    // Raw -7 by 2 divides 7 by 2 into 3 and 1, which become -3 and -1. The operands are copies, so
    // the results may overwrite the caller's variables.
    const UInt128 q = Magnitude(dividend) / Magnitude(divisor);
    const UInt128 r = Magnitude(dividend) % Magnitude(divisor);
    quotient = dividend.IsNegative() != divisor.IsNegative() ? Fixed128Negate(Fixed128{q}) : Fixed128{q};
    remainder = dividend.IsNegative() ? Fixed128Negate(Fixed128{r}) : Fixed128{r};
}

bool Fixed128NearlyEqual(Fixed128 a, Fixed128 b, double tolerance) {
    return std::fabs(Fixed128ToDouble(a) - Fixed128ToDouble(b)) <= tolerance;
}

std::int32_t Fixed128Convert(Fixed128 v, std::int32_t target, void* out) {
    // The whole part, truncated toward zero.
    const UInt128 wholeMagnitude = Magnitude(v) >> 64;
    // The magnitude is at most 2^63, so the negation cannot overflow; -2.75 gives -2.
    const Int128 whole = v.IsNegative() ? -static_cast<Int128>(wholeMagnitude)
                                        : static_cast<Int128>(wholeMagnitude);
    switch (target) {
        // 300.5 stores 255 and reports kFixed128DoesNotFit; -0.5 stores 0 and answers 0, since its
        // whole part fits.
        case kFixed128ToU8: return StoreInteger<std::uint8_t>(whole, out);
        case kFixed128ToI16: return StoreInteger<std::int16_t>(whole, out);
        case kFixed128ToI32: return StoreInteger<std::int32_t>(whole, out);
        case kFixed128ToI64: return StoreInteger<std::int64_t>(whole, out);
        case kFixed128ToU64: return StoreInteger<std::uint64_t>(whole, out);
        case kFixed128ToU32: return StoreInteger<std::uint32_t>(whole, out);
        case kFixed128ToU16: return StoreInteger<std::uint16_t>(whole, out);
        case kFixed128ToI8: return StoreInteger<std::int8_t>(whole, out);
        case kFixed128ToF32: {
            // |v| < 2^127 < FLT_MAX: every value fits.
            const float value = static_cast<float>(Fixed128ToDouble(v));
            std::memcpy(out, &value, sizeof value);
            return 0;
        }
        case kFixed128ToF64: {
            const double value = Fixed128ToDouble(v);
            std::memcpy(out, &value, sizeof value);
            return 0;
        }
        default: return kFixed128DoesNotFit;
    }
}

}  // namespace oq::rgo
