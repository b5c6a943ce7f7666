/*
 * Checks the conversion of doubles to text and the preparation of numeric text for parsing. On the
 * way out, FixedDigits or ExponentDigits yields a digit string and a decimal point position,
 * FloatFormat lays these out, and FloatWrite goes from value to text in one call, into narrow or
 * wide buffers or onto the end of a string. Tables pin the rounding, the limits and the special
 * values, and a random comparison with std::to_chars covers the rest. On the way in, the
 * NumericToken functions turn wide text into a bounded narrow token.
 */
#include "foundation/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/string_base.h"
#include "platform/alloc.h"

namespace oq::util::conv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ASCII text of a wide buffer, for readable expectations.
std::string Narrow(const char16_t* text, std::uint32_t length) {
    std::string narrow;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Keeps the low byte of each unit, so the result is faithful for ASCII output alone.
        narrow += static_cast<char>(text[i]);
    }
    return narrow;
}

// Formats through the wide buffer form. FloatWrite returns the length of the whole text even if it
// did not fit, so a length within the capacity shows that nothing was cut.
std::string Write(std::uint32_t flags, std::int32_t precision, double value) {
    char16_t out[kFloatTextMax];
    const std::uint32_t length = FloatWrite(out, kFloatTextMax, flags, precision, value);
    EXPECT_LE(length, kFloatTextMax);
    return Narrow(out, length);
}

// The value is 0.digits times ten to the power decimalPoint: "123456" with 3 is 123.456, and "1"
// with -2 is 0.001. `count` means places after the point for FixedDigits, but significant digits
// for ExponentDigits.
struct DigitCase {
    double value;
    std::int32_t count;
    const char* digits;
    std::int32_t decimalPoint;
};

TEST(FixedDigits, RoundedScaledValueWithoutLeadingZeros) {
    // The digit string is as long as the places plus decimalPoint: 123.456 at 3 gives 3 + 3
    // digits, and 0.0001 at 3 rounds to nothing, 3 - 3. The exact tie -2.5 goes to the even 2,
    // with its sign in `negative`. A request for 40 places is cut to 36, so 1.5 gives 37 digits.
    const DigitCase cases[] = {
        {0.0001, 3, "", -3},
        {0.0005, 3, "1", -2},
        {123.456, 3, "123456", 3},
        {0.0, 2, "", -2},
        {-2.5, 0, "2", 1},
        {0.5, 21, "500000000000000000000", 0},
        {1e20, 0, "100000000000000000000", 21},
        {1.5, 40, "1500000000000000000000000000000000000", 1},
    };
    for (const auto& c : cases) {
        FloatDigits digits;
        // A start value that no case expects, so a position left unset shows up as a failure.
        std::int32_t decimalPoint = 99;
        bool negative = false;
        const std::uint32_t length = FixedDigits(c.value, c.count, digits, decimalPoint, negative);
        EXPECT_STREQ(digits, c.digits) << c.value << " at " << c.count;
        EXPECT_EQ(length, std::string(c.digits).size());
        EXPECT_EQ(decimalPoint, c.decimalPoint) << c.value << " at " << c.count;
        EXPECT_EQ(negative, c.value < 0);
    }
}

// The largest value at the most places fits the 402-byte buffer.
TEST(FixedDigits, LargestValueFits) {
    FloatDigits digits;
    std::int32_t decimalPoint = 0;
    bool negative = false;
    // The largest double has 309 integer digits; with 36 places that makes 345, and the
    // terminating NUL still fits.
    EXPECT_EQ(FixedDigits(-std::numeric_limits<double>::max(), 36, digits, decimalPoint, negative),
              309u + 36u);
    EXPECT_EQ(decimalPoint, 309);
    EXPECT_TRUE(negative);
}

TEST(ExponentDigits, ExactlyCountDigits) {
    // Rounding can carry into a new digit: 999999999999999.9 at 15 digits becomes 1 followed by
    // zeros and the point moves from 15 to 16. The string keeps its 15 digits all the same.
    // Requests above 35 digits are cut to 35, as the 0.5 case shows.
    const DigitCase cases[] = {
        {0.1, 15, "100000000000000", 0},
        {12345.678, 3, "123", 5},
        {999999999999999.9, 15, "100000000000000", 16},
        {4.9406564584124654e-324, 15, "494065645841247", -323},
        {0.5, 40, "50000000000000000000000000000000000", 0},
        {-0.000123, 2, "12", -3},
    };
    for (const auto& c : cases) {
        FloatDigits digits;
        std::int32_t decimalPoint = 99;
        bool negative = false;
        ExponentDigits(c.value, c.count, digits, decimalPoint, negative);
        EXPECT_STREQ(digits, c.digits) << c.value << " with " << c.count;
        EXPECT_EQ(decimalPoint, c.decimalPoint) << c.value << " with " << c.count;
        EXPECT_EQ(negative, c.value < 0);
    }
}

// `precision` counts significant digits in general notation, and places after the point in fixed
// and scientific notation.
struct TextCase {
    std::uint32_t flags;
    std::int32_t precision;
    double value;
    std::string text;
};

TEST(FloatWrite, Notations) {
    constexpr std::uint32_t kGeneral = 0;
    // General notation chooses its form after rounding to the precision: exponents from -4 to 14
    // are written out at 15 digits, so 1e14 stays plain while 1e15 and 999999999999999.9 become
    // "1e+15". kFloatPoint keeps trailing zeros and a bare point. Fixed -1.005 gives "-1.00"
    // because the nearest double lies just below 1.005 in size. A fixed result of zero loses its
    // minus, whereas general -0.0 keeps it.
    const TextCase cases[] = {
        {kGeneral, 15, 0.1, "0.1"},
        {kGeneral, 15, static_cast<double>(0.1f), "0.100000001490116"},
        {kGeneral, 15, 1e20, "1e+20"},
        {kGeneral, 15, 1e-5, "1e-05"},
        {kGeneral, 15, 1e14, "100000000000000"},
        {kGeneral, 15, 1e15, "1e+15"},
        {kGeneral, 15, 999999999999999.9, "1e+15"},
        {kGeneral, 15, 0.000123, "0.000123"},
        {kGeneral, 15, 4.9406564584124654e-324, "4.94065645841247e-324"},
        {kGeneral, 15, 1.0 / 3.0, "0.333333333333333"},
        {kGeneral, 15, -2.5e-7, "-2.5e-07"},
        {kGeneral, 15, 1e100, "1e+100"},
        {kGeneral, 15, -0.0, "-0"},
        {kGeneral, 15, 0.0, "0"},
        {kGeneral, 15, kNaN, "NaN"},
        {kGeneral, 15, -kNaN, "NaN"},
        {kGeneral, 15, -kInf, "-INF"},
        {kGeneral, 15, -1234.5, "-1234.5"},
        {kGeneral, 6, 12345.678, "12345.7"},
        {kGeneral | kFloatPoint, 3, 2.0, "2.00"},
        {kGeneral | kFloatPlus, 15, 2.5, "+2.5"},
        {kFloatFixed, 21, 0.5, "0.500000000000000000000"},
        {kFloatScientific, 3, 12345.678, "1.235e+04"},
        {kFloatScientific | kFloatUpper, 3, 12345.678, "1.235E+04"},
        {kFloatScientific, 0, 12345.678, "1e+04"},
        {kFloatScientific | kFloatPoint, 0, 12345.678, "1.e+04"},
        {kFloatScientific, 2, 0.0, "0.00e+00"},
        {kFloatScientific, 2, -0.00123, "-1.23e-03"},
        {kFloatScientific, 2, 1e-300, "1.00e-300"},
        {kFloatFixed, 2, -1.005, "-1.00"},
        {kFloatFixed | kFloatPlus, 2, 1.005, "+1.00"},
        {kFloatFixed, 3, -0.0001, "0.000"},
        {kFloatFixed, 0, 2.5, "2"},
        {kFloatFixed | kFloatPoint, 0, 2.5, "2."},
        {kFloatFixed, 38, 1.0, "1." + std::string(38, '0')},
        {kFloatFixed | kFloatScientific, 15, 0.25, "0.25"},  // both: general
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.flags, c.precision, c.value), c.text)
            << "flags " << c.flags << " precision " << c.precision << " value " << c.value;
    }
    // An infinity ignores notation and precision alike.
    for (const std::uint32_t flags : {kFloatFixed, kFloatScientific, 0u}) {
        EXPECT_EQ(Write(flags, 21, kInf), "INF");
    }
}

// With finite values the three notations agree with std::to_chars of the same precision, but for
// the fixed sign of a value that rounds to zero ("0.00", not "-0.00") and integer parts beyond
// 35 digits, which the generator range below avoids.
TEST(FloatWrite, AgreesWithToChars) {
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(3);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-40, 30);
    char expect[512];
    for (int i = 0; i < 100000; ++i) {
        // Even rounds take raw bit patterns, which reach subnormals and huge exponents; odd rounds
        // take values of everyday size, where the notations differ most visibly.
        const double value = i % 2 == 0 ? std::bit_cast<double>(bits(random))
                                        : mantissa(random) * std::pow(10.0, exponent(random));
        // Raw patterns include infinities and NaNs, which FloatWrite spells differently from
        // std::to_chars.
        if (!std::isfinite(value)) {
            continue;
        }
        const int precision = i % 36;
        const auto general =
            std::to_chars(expect, expect + sizeof expect, value, std::chars_format::general, 15);
        ASSERT_EQ(Write(0, 15, value), std::string(expect, general.ptr)) << value;
        // The digit path of every other precision gives the same general text.
        FloatDigits digits;
        std::int32_t point = 0;
        bool negative = false;
        // Takes the two steps by hand, digits first and layout second, and must arrive at the text
        // that the single call gave.
        ExponentDigits(value, 15, digits, point, negative);
        char16_t formatted[kFloatTextMax];
        const std::uint32_t length =
            FloatFormat(formatted, kFloatTextMax, digits, point, negative, value, 0, 15);
        ASSERT_EQ(Narrow(formatted, length), std::string(expect, general.ptr)) << value;
        char narrow[kFloatTextMax];
        const std::uint32_t narrowLength = FloatWrite(narrow, kFloatTextMax, 0, 15, value);
        ASSERT_EQ(std::string(narrow, narrowLength), std::string(expect, general.ptr));
        const std::uint32_t scientificLength =
            FloatWrite(narrow, kFloatTextMax, kFloatScientific, precision % 35, value);
        ASSERT_EQ(std::string(narrow, scientificLength),
                  Write(kFloatScientific, precision % 35, value));
        const auto scientific = std::to_chars(expect, expect + sizeof expect, value,
                                              std::chars_format::scientific, precision % 35);
        ASSERT_EQ(Write(kFloatScientific, precision % 35, value),
                  std::string(expect, scientific.ptr));
        // Below 1e34 the integer part has at most 34 digits, so the zero padding beyond 35 digits
        // cannot come into play.
        if (std::fabs(value) < 1e34) {
            const auto fixed = std::to_chars(expect, expect + sizeof expect, value,
                                             std::chars_format::fixed, precision);
            std::string text(expect, fixed.ptr);
            // Nothing but "-", "0" and "." means that the value rounded to zero. std::to_chars
            // keeps the sign, as in "-0.00", so it is removed before the comparison.
            if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') {
                text.erase(0, 1);
            }
            ASSERT_EQ(Write(kFloatFixed, precision, value), text) << value;
        }
    }
}

// The integer part takes at most 35 digits of the string and pads with '0'.
TEST(FloatWrite, FixedIntegerPartTakesAtMost35Digits) {
    const std::string text = Write(kFloatFixed, 0, 1e300);
    ASSERT_EQ(text.size(), 301u);
    EXPECT_EQ(text.substr(0, 35), "10000000000000000525047602552044202");
    // 1e300 has 301 integer digits: 35 are real and the other 266 are padding, not the exact
    // digits of the double.
    EXPECT_EQ(text.substr(35), std::string(266, '0'));
}

// The buffer form counts the whole text and writes only what fits.
TEST(FloatWrite, BufferFormReportsTheWholeLength) {
    // The buffer has one unit more than the capacity passed. The '#' that survives there shows
    // that neither text nor a terminator is written past the third unit.
    char16_t out[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(FloatWrite(out, 3, 0, 15, 0.333), 5u);
    EXPECT_EQ(Narrow(out, 4), "0.3#");
    // With capacity 0 the call just measures: "0." and 100 places make 102.
    EXPECT_EQ(FloatWriteFixed(0.5, 100, out, 0), 102u);
}

TEST(FloatFormat, FromGivenDigits) {
    char16_t out[kFloatTextMax];
    // Fixed notation pads the given digits up to the precision: "125" with the point at 1 is 1.25,
    // written with 4 places as "1.2500".
    std::uint32_t n = FloatFormat(out, kFloatTextMax, "125", 1, false, 1.25, kFloatFixed, 4);
    EXPECT_EQ(Narrow(out, n), "1.2500");
    // Digits and point decide the text, not the value argument: "125" at -1 is 0.0125, hence e-02.
    // Scientific notation does not pad here, although the precision is 5.
    n = FloatFormat(out, kFloatTextMax, "125", -1, true, -0.00125, kFloatScientific, 5);
    EXPECT_EQ(Narrow(out, n), "-1.25e-02");
    // The value does matter for special cases: a NaN is named even though the digit string is
    // empty.
    n = FloatFormat(out, kFloatTextMax, "", 0, false, kNaN, kFloatFixed, 2);
    EXPECT_EQ(Narrow(out, n), "NaN");
}

std::u16string Text(const rgo::String& s) {
    return std::u16string(s.Begin(), s.End());
}

TEST(FloatWriteString, AppendsBehindExistingText) {
    rgo::String out(u"x=");
    FloatWrite(out, 0, 15, 0.1);
    EXPECT_EQ(Text(out), u"x=0.1");
    FloatWriteFixed(0.5, 21, out);
    EXPECT_EQ(Text(out), u"x=0.10.500000000000000000000");
    rgo::String wide;
    FloatWriteFixed(1e300, 40, wide);  // more than one stack buffer, and padding past 36 places
    // 301 integer digits, the point and 40 places.
    EXPECT_EQ(wide.Length(), 301u + 1u + 40u);
    rgo::String formatted;
    FloatFormat(formatted, "5", 0, false, 0.5, kFloatFixed, 1);
    EXPECT_EQ(Text(formatted), u"0.5");
}

TEST(FloatWriteString, AllocationFailureLeavesTheString) {
    rgo::String out(u"ab");
    // Set after `out` is built, so that its own construction succeeds. The string must then hold
    // the old text, with no part of the number appended.
    platform::fault::AllocFailAtLeast(1);
    EXPECT_THROW(FloatWriteFixed(1e300, 2, out), std::bad_alloc);
    EXPECT_EQ(Text(out), u"ab");
}

TEST(FloatSpecialText, NamesAndFlags) {
    struct SpecialCase {
        double value;
        const char16_t* text;
        bool zero;
        bool negative;
    };
    const double signalling = std::numeric_limits<double>::signaling_NaN();
    const SpecialCase cases[] = {
        {kNaN, u"NaN", false, false}, {signalling, u"NaN", false, false},
        {kInf, u"INF", false, false}, {-kInf, u"-INF", false, false},
        {0.0, u"", true, false},      {-0.0, u"", true, true},
        {-1.5, u"", false, true},     {-4.9406564584124654e-324, u"", false, true},
        {2.0, u"", false, false},
    };
    for (const auto& c : cases) {
        rgo::String out;
        bool zero = false;
        bool negative = false;
        const bool special = FloatSpecialText(out, c.value, zero, negative);
        EXPECT_EQ(Text(out), c.text);
        EXPECT_EQ(special, *c.text != 0);
        // For NaN and the infinities the text says everything, so their flags in the table are not
        // compared. For other values the text stays empty and the caller relies on the flags; -0.0
        // sets both.
        if (!special) {
            EXPECT_EQ(zero, c.zero) << c.value;
            EXPECT_EQ(negative, c.negative) << c.value;
        }
    }
}

TEST(NumericTokenCopy, StopsAtBlanksNulAndSixtyUnits) {
    NumericToken token;
    const char16_t* end = nullptr;
    // The third unit is U+0135, whose low byte 0x35 is '5'. The token therefore reads "1255" and
    // counts 4 units.
    const char16_t text[] = u"12\u01355 x";
    EXPECT_EQ(NumericTokenCopy(text, token, end), 4u);
    EXPECT_STREQ(token, "1255");  // units narrow to their low byte
    // The end points at the blank itself, so the caller can go on from there.
    EXPECT_EQ(end, text + 4);
    for (const char16_t* blank : {u"7\t", u"7\n", u"7\r", u"7"}) {
        EXPECT_EQ(NumericTokenCopy(blank, token, end), 1u);
        EXPECT_EQ(end, blank + 1);
    }
    const std::u16string longText(70, u'9');
    EXPECT_EQ(NumericTokenCopy(longText.c_str(), token, end), 60u);
    // The copy stops at 60 units even without a blank, and the end then points at a further '9'. A
    // caller can tell a cut token by looking at that unit.
    EXPECT_EQ(end, longText.c_str() + 60);
    EXPECT_EQ(std::string(token), std::string(60, '9'));
}

// The padded form copies the same token and leaves the NUL and 15 more NUL bytes after it, also
// behind a token of the full 60 units and over a buffer that held other bytes.
TEST(NumericTokenCopy, PaddedFormEndsInSixteenNuls) {
    // The tokens are 4, 0, 7, 8, 9, 60 and 59 units long, which covers the empty one, both sides
    // of eight and the upper limit.
    const std::u16string texts[] = {u"12\u01355 x",
                                    u"",
                                    u"1234567\t",
                                    u"12345678\n",
                                    u"123456789",
                                    std::u16string(70, u'9'),
                                    std::u16string(59, u'8') + u" 1"};
    for (const auto& text : texts) {
        PaddedNumericToken padded;
        // Filled with a non-zero byte so that padding which was not written is noticed.
        std::memset(padded, 'z', sizeof padded);
        NumericToken plain;
        const char16_t* end = nullptr;
        const char16_t* plainEnd = nullptr;
        const std::uint32_t count = NumericTokenCopy(text.c_str(), padded, end);
        EXPECT_EQ(count, NumericTokenCopy(text.c_str(), plain, plainEnd));
        EXPECT_EQ(end, plainEnd);
        EXPECT_EQ(std::string(padded, count), std::string(plain));
        // After a token of 60 units the last NUL is at index 75, so the padded buffer needs at
        // least 76 bytes.
        for (std::uint32_t k = 0; k < 16; ++k) {
            EXPECT_EQ(padded[count + k], 0) << count << " + " << k;
        }
    }
}

TEST(NumericTokenTranslate, DropsGroupingThenMapsSeparatorAndExponent) {
    NumericToken token;
    // As the cases below show, ',' becomes the decimal point, '.' is dropped as grouping, and 'X'
    // or 'x' becomes 'e'.
    const NumericSymbols symbols{u',', true, u'.', u'X', u'x'};
    // Of 11 units the grouping '.' is dropped, which leaves 10. Unlike NumericTokenCopy, a blank
    // does not end the token here.
    EXPECT_EQ(NumericTokenTranslate(u"1.234,5x3 9", 11, symbols, token), 10u);
    EXPECT_STREQ(token, "1234.5e3 9");
    EXPECT_EQ(NumericTokenTranslate(u"1,5X2", 3, symbols, token), 3u);
    EXPECT_STREQ(token, "1.5");
    // A zero or negative length gives an empty token, and a length beyond the text stops at its
    // NUL: 9 units asked of "12" yield 2.
    EXPECT_EQ(NumericTokenTranslate(u"12", 0, symbols, token), 0u);
    EXPECT_EQ(NumericTokenTranslate(u"12", -1, symbols, token), 0u);
    EXPECT_EQ(NumericTokenTranslate(u"12", 9, symbols, token), 2u);
    // Separator and grouping are the same character here. If grouping were on, the '.' would be
    // dropped first and "1.5" would turn into "15".
    const NumericSymbols inactive{u'.', false, u'.', u'E', u'e'};
    EXPECT_EQ(NumericTokenTranslate(u"1.5", 3, inactive, token), 3u);
    EXPECT_STREQ(token, "1.5");  // grouping off: the separator is the decimal point
    const std::u16string longText(70, u'1');
    EXPECT_EQ(NumericTokenTranslate(longText.c_str(), 70, symbols, token), 60u);
}

}  // namespace
}  // namespace oq::util::conv
