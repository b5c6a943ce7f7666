/*
 * Checks arithmetic on a signed 128-bit number whose upper 64 bits are the whole part and lower 64
 * bits the fraction. Expected values are mostly built from these two halves, so a test compares
 * exact bits and not rounded doubles. Addition, negation and left shifts wrap silently, while
 * conversion to a narrow type saturates and reports it in a status. Multiply and divide work on
 * the raw 128-bit integer, without rescaling for the fraction.
 */
#include "foundation/fixed128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace oq::rgo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fraction counts upward from the whole part, also below zero: -0.25 is -1 + 0.75, so whole is
// -1 and fraction 0xC000000000000000.
Fixed128 Parts(std::int64_t whole, std::uint64_t fraction) { return Fixed128::FromParts(whole, fraction); }

TEST(Fixed128, FromDoubleTruncatesTowardZero) {
    // Infinities and NaNs go by their sign bit to the largest or smallest value. Large finite
    // inputs do not saturate: they lose their high bits.
    const struct {
        double d;
        Fixed128 expected;
    } cases[] = {
        {0.0, Parts(0, 0)},
        {-0.0, Parts(0, 0)},
        {1.0, Parts(1, 0)},
        {0.5, Parts(0, 0x8000000000000000u)},
        {-0.25, Parts(-1, 0xC000000000000000u)},
        {-1.5, Parts(-2, 0x8000000000000000u)},
        {0x1p-64, Parts(0, 1)},
        {0x1p-65, Parts(0, 0)},        // below one unit: truncated
        {-0x1p-65, Parts(0, 0)},       // toward zero, not down
        {1e-300, Parts(0, 0)},         // shift far beyond 128
        {std::ldexp(1.0, 62), Parts(std::int64_t{1} << 62, 0)},
        {std::ldexp(1.0, 63), kFixed128Min},   // 2^127 wraps to the sign bit
        {1e300, Parts(0, 0)},          // left shift beyond 128 gives 0
        {kInf, kFixed128Max},
        {-kInf, kFixed128Min},
        {kNaN, kFixed128Max},
        {-kNaN, kFixed128Min},
    };
    for (const auto& c : cases) EXPECT_EQ(Fixed128FromDouble(c.d), c.expected) << c.d;
}

TEST(Fixed128, FromDoublesIsTheWrappingSum) {
    EXPECT_EQ(Fixed128FromDoubles(5.0, 0.25), Parts(5, 0x4000000000000000u));
    // The two inputs are converted separately and then added: 5 + (-1 + 0.75) gives whole 4 and
    // fraction 0.75.
    EXPECT_EQ(Fixed128FromDoubles(5.0, -0.25), Parts(4, 0xC000000000000000u));
    EXPECT_EQ(Fixed128FromDoubles(5.0, 1.0), Parts(6, 0));
    EXPECT_EQ(Fixed128FromDoubles(0.0, kInf), kFixed128Max);
    EXPECT_EQ(Fixed128FromDoubles(0.0, -kInf), kFixed128Min);
    EXPECT_EQ(Fixed128FromDoubles(0.0, kNaN), kFixed128Max);
    // The sum does not saturate. One more on the largest whole part wraps it to the smallest,
    // while the fraction bits stay set.
    EXPECT_EQ(Fixed128FromDoubles(1.0, kInf), Fixed128{kFixed128Max.bits + (UInt128{1} << 64)});
}

TEST(Fixed128, ToDouble) {
    // A double has 53 significant bits, so a fraction of 64 ones rounds up to 1.0 and the largest
    // value rounds to 2^63.
    const struct {
        Fixed128 v;
        double expected;
    } cases[] = {
        {Parts(0, 0), 0.0},
        {Parts(3, 0x8000000000000000u), 3.5},
        {Parts(-1, 0xC000000000000000u), -0.25},
        {Parts(0, 0xFFFFFFFFFFFFFFFFu), 1.0},  // rounds up in the sum
        {Parts(std::int64_t{1} << 40, 0), std::ldexp(1.0, 40)},
        {kFixed128Min, -std::ldexp(1.0, 63)},
        {kFixed128Max, std::ldexp(1.0, 63)},
    };
    for (const auto& c : cases) EXPECT_EQ(Fixed128ToDouble(c.v), c.expected);
    // These values come back exactly, because none of them has a bit below 2^-64 or a whole part
    // beyond the range.
    for (const double d : {1.0 / 3, -7.125, 12345.678, -1e15}) {
        EXPECT_EQ(Fixed128ToDouble(Fixed128FromDouble(d)), d);
    }
}

TEST(Fixed128, ShiftsByAnyCount) {
    // 16 units, or bit 4: shifting by 123 moves it to bit 127, the sign bit, which gives the
    // smallest value.
    const Fixed128 positive = Parts(0, 0x10);
    const Fixed128 negative = Parts(-1, 0xFFFFFFFFFFFFFF00u);  // -256 units
    EXPECT_EQ(Fixed128ShiftLeft(positive, 0), positive);
    EXPECT_EQ(Fixed128ShiftLeft(positive, 64), Parts(0x10, 0));
    EXPECT_EQ(Fixed128ShiftLeft(positive, 123), kFixed128Min);
    EXPECT_EQ(Fixed128ShiftLeft(positive, 128), Parts(0, 0));
    EXPECT_EQ(Fixed128ShiftLeft(negative, 4000), Parts(0, 0));
    EXPECT_EQ(Fixed128ShiftRight(positive, 4), Parts(0, 1));
    EXPECT_EQ(Fixed128ShiftRight(positive, 128), Parts(0, 0));
    EXPECT_EQ(Fixed128ShiftRight(negative, 4), Parts(-1, 0xFFFFFFFFFFFFFFF0u));
    EXPECT_EQ(Fixed128ShiftRight(negative, 127), Parts(-1, ~std::uint64_t{0}));
    // C++ leaves a shift by the full width or more undefined, so such counts need their own
    // answer: 0 to the left, copies of the sign to the right. A negative value therefore ends at
    // -1 unit, not at 0.
    EXPECT_EQ(Fixed128ShiftRight(negative, 128), Parts(-1, ~std::uint64_t{0}));
    EXPECT_EQ(Fixed128ShiftRight(negative, 0xFFFFFFFFu), Parts(-1, ~std::uint64_t{0}));
}

TEST(Fixed128, NegateIncrementAddSubtract) {
    EXPECT_EQ(Fixed128Negate(Parts(1, 0)), Parts(-1, 0));
    // 2^127 has no positive counterpart in the range, so the smallest value negates to itself.
    EXPECT_EQ(Fixed128Negate(kFixed128Min), kFixed128Min);
    Fixed128 v = Parts(0, ~std::uint64_t{0});
    Fixed128Increment(v);
    EXPECT_EQ(v, Parts(1, 0));

    // The flag is both input and output: it is added as one unit and then replaced by the carry
    // out of bit 127. Chained calls must pass it on, and a first call needs it false.
    bool carry = false;
    EXPECT_EQ(Fixed128Add(Parts(0, ~std::uint64_t{0}), Parts(0, 1), carry), Parts(1, 0));
    EXPECT_FALSE(carry);
    carry = true;
    EXPECT_EQ(Fixed128Add(Parts(-1, ~std::uint64_t{0}), Parts(0, 0), carry), Parts(0, 0));
    EXPECT_TRUE(carry);
    carry = true;
    // All ones twice plus the carry is 2^129 - 1: the low 128 bits are all ones again and a carry
    // remains.
    EXPECT_EQ(Fixed128Add(Parts(-1, ~std::uint64_t{0}), Parts(-1, ~std::uint64_t{0}), carry),
              Parts(-1, ~std::uint64_t{0}));
    EXPECT_TRUE(carry);

    bool borrow = false;
    EXPECT_EQ(Fixed128Subtract(Parts(1, 0), Parts(0, 1), borrow), Parts(0, ~std::uint64_t{0}));
    EXPECT_FALSE(borrow);
    borrow = true;
    // Adding the borrow to the second operand first would wrap it to 0 and hide the borrow that
    // this case must report.
    EXPECT_EQ(Fixed128Subtract(Parts(0, 0), Parts(-1, ~std::uint64_t{0}), borrow), Parts(0, 0));
    EXPECT_TRUE(borrow);
    borrow = true;
    EXPECT_EQ(Fixed128Subtract(Parts(0, 5), Parts(0, 4), borrow), Parts(0, 0));
    EXPECT_FALSE(borrow);
}

TEST(Fixed128, MultiplyAndDivideSigned) {
    // In raw units this is 6 x -7 = -42; all ones minus 6 is -7 in two's complement.
    EXPECT_EQ(Fixed128Multiply(Parts(0, 6), Parts(-1, ~std::uint64_t{0} - 6)), Parts(-1, ~std::uint64_t{0} - 41));
    const struct {
        std::int64_t dividend, divisor, quotient, remainder;
    } cases[] = {{7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {7, 0, 0, 7}};
    // Widens as a signed number first, so that -7 fills the upper bits with ones before the cast
    // to unsigned.
    const auto small = [](std::int64_t n) { return Fixed128{static_cast<UInt128>(static_cast<Int128>(n))}; };
    for (const auto& c : cases) {
        Fixed128 q, r;
        Fixed128Divide(small(c.dividend), small(c.divisor), q, r);
        EXPECT_EQ(q, small(c.quotient)) << c.dividend << "/" << c.divisor;
        EXPECT_EQ(r, small(c.remainder)) << c.dividend << "%" << c.divisor;
    }
    Fixed128 q, r;
    // The true quotient 2^127 does not fit, and plain signed division would be undefined here; the
    // result wraps to the smallest value.
    Fixed128Divide(kFixed128Min, small(-1), q, r);
    EXPECT_EQ(q, kFixed128Min);
    EXPECT_EQ(r, small(0));
}

TEST(Fixed128, ComparisonsAreSigned) {
    EXPECT_LT(kFixed128Min, Parts(0, 0));
    // Compared as unsigned bits, -1 unit would be the largest value of all.
    EXPECT_LT(Parts(-1, ~std::uint64_t{0}), Parts(0, 0));
    EXPECT_GT(kFixed128Max, Parts(0, 0));
    EXPECT_TRUE(Fixed128NearlyEqual(Fixed128FromDouble(1.0), Fixed128FromDouble(1.001), 0.01));
    EXPECT_FALSE(Fixed128NearlyEqual(Fixed128FromDouble(1.0), Fixed128FromDouble(1.1), 0.01));
}

TEST(Fixed128, ConvertSaturatesWithStatus) {
    // The fraction is cut before the range check: -0.5 becomes 0 and fits an unsigned byte, while
    // 256 is clamped to 255 and reported.
    const struct {
        double value;
        std::int32_t target;
        std::int64_t expected;
        std::int32_t status;
    } cases[] = {
        {200.7, kFixed128ToU8, 200, 0},
        {256.0, kFixed128ToU8, 255, kFixed128DoesNotFit},
        {-1.0, kFixed128ToU8, 0, kFixed128DoesNotFit},
        {-0.5, kFixed128ToU8, 0, 0},  // truncated toward zero
        {-2.9, kFixed128ToI8, -2, 0},
        {-129.0, kFixed128ToI8, -128, kFixed128DoesNotFit},
        {40000.0, kFixed128ToI16, 32767, kFixed128DoesNotFit},
        {70000.0, kFixed128ToU16, 65535, kFixed128DoesNotFit},
        {-3e9, kFixed128ToI32, std::numeric_limits<std::int32_t>::min(), kFixed128DoesNotFit},
        {5e9, kFixed128ToU32, 4294967295, kFixed128DoesNotFit},
        {-5e9, kFixed128ToI64, -5000000000, 0},
    };
    for (const auto& c : cases) {
        std::int64_t out = 0;  // little-endian: the low bytes take the narrow types
        const std::int32_t status = Fixed128Convert(Fixed128FromDouble(c.value), c.target, &out);
        EXPECT_EQ(status, c.status) << c.value << " as " << c.target;
        std::int64_t got = out;
        // Reads the result back at the width of the target. For -128 as a signed byte the low byte
        // is 0x80, which would look like 128 without the narrow cast.
        switch (c.target) {
            case kFixed128ToU8: got = static_cast<std::uint8_t>(out); break;
            case kFixed128ToI8: got = static_cast<std::int8_t>(out); break;
            case kFixed128ToI16: got = static_cast<std::int16_t>(out); break;
            case kFixed128ToU16: got = static_cast<std::uint16_t>(out); break;
            case kFixed128ToI32: got = static_cast<std::int32_t>(out); break;
            case kFixed128ToU32: got = static_cast<std::uint32_t>(out); break;
            default: break;
        }
        EXPECT_EQ(got, c.expected) << c.value << " as " << c.target;
    }
    std::uint64_t u = 0;
    EXPECT_EQ(Fixed128Convert(kFixed128Max, kFixed128ToU64, &u), 0);
    // The whole part of the largest value is 2^63 - 1, half the unsigned range, so it fits; the
    // lost fraction does not change the status.
    EXPECT_EQ(u, std::numeric_limits<std::uint64_t>::max() >> 1);
    double d = 0;
    EXPECT_EQ(Fixed128Convert(Parts(-3, 0x8000000000000000u), kFixed128ToF64, &d), 0);
    EXPECT_EQ(d, -2.5);
    float f = 0;
    EXPECT_EQ(Fixed128Convert(Parts(3, 0), kFixed128ToF32, &f), 0);
    EXPECT_EQ(f, 3.0f);
    std::int64_t untouched = 42;
    // The output is left alone for this target, so a caller has to check the status before using
    // the value.
    EXPECT_EQ(Fixed128Convert(Parts(3, 0), 7, &untouched), kFixed128DoesNotFit);
    EXPECT_EQ(untouched, 42);
}

}  // namespace
}  // namespace oq::rgo
