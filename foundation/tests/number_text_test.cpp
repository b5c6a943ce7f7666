#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace oq::util::conv {
namespace {

// Little-endian base-2^32 integers, enough to check the table entries exactly.
using Big = std::vector<std::uint64_t>;

Big BigFrom(std::uint64_t value) { return {value & 0xFFFFFFFF, value >> 32}; }

void BigMultiply(Big& a, std::uint64_t factor) {  // factor < 2^32
    std::uint64_t carry = 0;
    for (auto& limb : a) {
        const std::uint64_t product = limb * factor + carry;
        limb = product & 0xFFFFFFFF;
        carry = product >> 32;
    }
    if (carry != 0) {
        a.push_back(carry);
    }
}

Big BigPower(std::uint64_t base, std::uint32_t exponent) {
    Big value = BigFrom(1);
    for (std::uint32_t i = 0; i < exponent; ++i) {
        BigMultiply(value, base);
    }
    return value;
}

// -1, 0 or 1 as a < b, a == b, a > b.
int BigCompare(Big a, Big b) {
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
    while (!b.empty() && b.back() == 0) {
        b.pop_back();
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

Big BigAdd(const Big& a, const Big& b) {
    Big sum(std::max(a.size(), b.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < sum.size(); ++i) {
        const std::uint64_t s = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0) + carry;
        sum[i] = s & 0xFFFFFFFF;
        carry = s >> 32;
    }
    return sum;
}

// m is N / D rounded to nearest when |2 m D - 2 N| <= D, i.e. 2N - D <= 2mD <= 2N + D.
bool IsNearest(std::uint64_t m, const Big& n, const Big& d) {
    // 2 m D by schoolbook multiplication.
    Big product(d.size() + 3, 0);
    const Big mm = BigFrom(m);
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < mm.size(); ++j) {
            const std::uint64_t t = product[i + j] + d[i] * mm[j] + carry;
            product[i + j] = t & 0xFFFFFFFF;
            carry = t >> 32;
        }
        for (std::size_t k = i + mm.size(); carry != 0; ++k) {
            const std::uint64_t t = product[k] + carry;
            product[k] = t & 0xFFFFFFFF;
            carry = t >> 32;
        }
    }
    BigMultiply(product, 2);
    Big twoN = n;
    BigMultiply(twoN, 2);
    // 2mD <= 2N + D and 2N <= 2mD + D.
    return BigCompare(product, BigAdd(twoN, d)) <= 0 && BigCompare(twoN, BigAdd(product, d)) <= 0;
}

std::int32_t EntryPower(std::uint32_t index) {
    if (index < 27) {
        return static_cast<std::int32_t>(index) + 1;
    }
    if (index < 37) {
        return 27 + 28 * static_cast<std::int32_t>(index - 26);
    }
    return -28 * static_cast<std::int32_t>(index - 36);
}

TEST(PowerOfTenTable, GivenEntries) {
    EXPECT_EQ(kPowersOfTen[0].mantissa, 0xA000000000000000u);
    EXPECT_EQ(kPowersOfTen[0].exponent, 4);
    EXPECT_EQ(kPowersOfTen[26].mantissa, 0xCECB8F27F4200F3Au);
    EXPECT_EQ(kPowersOfTen[26].exponent, 90);
    EXPECT_EQ(kPowersOfTen[36].mantissa, 0xE3D8F9E563A198E5u);
    EXPECT_EQ(kPowersOfTen[36].exponent, 1020);
    EXPECT_EQ(kPowersOfTen[37].mantissa, 0xFD87B5F28300CA0Eu);
    EXPECT_EQ(kPowersOfTen[37].exponent, -93);
    EXPECT_EQ(kPowersOfTen[kPowerOfTenCount].mantissa, std::uint64_t{1} << 63);
    EXPECT_EQ(kPowersOfTen[kPowerOfTenCount].exponent, 1);
}

// Every entry is normalised and the nearest 64-bit mantissa of its power of ten.
TEST(PowerOfTenTable, EveryEntryIsTheNearestNormalisedMantissa) {
    for (std::uint32_t i = 0; i < kPowerOfTenCount; ++i) {
        const auto& entry = kPowersOfTen[i];
        const std::int32_t p = EntryPower(i);
        EXPECT_GE(entry.mantissa, std::uint64_t{1} << 63) << i;
        // 10^p = (m / 2^64) 2^x, so m ~ 10^p 2^(64 - x).
        const std::int32_t shift = 64 - entry.exponent;
        Big n = p > 0 ? BigPower(10, static_cast<std::uint32_t>(p)) : BigFrom(1);
        Big d = p > 0 ? BigFrom(1) : BigPower(10, static_cast<std::uint32_t>(-p));
        Big& scaled = shift >= 0 ? n : d;
        for (std::int32_t k = 0; k < std::abs(shift); ++k) {
            BigMultiply(scaled, 2);
        }
        EXPECT_TRUE(IsNearest(entry.mantissa, n, d)) << "entry " << i << " 1e" << p;
    }
}

struct Case {
    const char* text;
    double expect;
};

void ExpectBits(double actual, double expect, const char* text) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expect))
        << '\'' << text << "' gave " << actual << ", expected " << expect;
}

TEST(StringToDouble, Cases) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"  -0", -0.0},
        {"-", 0.0},
        {"", 0.0},
        {"-.", 0.0},
        {"-0e5", -0.0},
        {"-1e-400", -0.0},
        {"1e309", kInf},
        {"1d309", kInf},
        {"-1E400", -kInf},
        {"1e-341", 0.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e-", 1.0},
        {"1e 5", 100000.0},
        {"1D-2", 0.01},
        {"\t\n\v\f\r 12.5x", 12.5},
        {"+3", 3.0},
        {"1.2.3", 1.2},
        {"9007199254740993.0001", 9007199254740992.0},
        {"9007199254740993", 9007199254740992.0},
        {"12345678901234567999", 12345678901234567000.0},
        {"0.000123", 1.23e-4},
        {"000.000123e2", 1.23e-2},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},
        {"2.4703282292062327e-324", 0.0},
        {"1.7976931348623158e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", kInf},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"276134869692620e-211", 2.7613486969262003e-197},
        {"0x10", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"1e0000000000000000000000000000000000000000002", 100.0},
    };
    for (const auto& c : cases) {
        ExpectBits(StringToDouble(c.text), c.expect, c.text);
    }
}

// An exponent outside +-340 replaces the mantissa's exponent instead of adding to it.
TEST(StringToDouble, LargeExponentReplacesTheMantissaExponent) {
    const std::string tiny = "0." + std::string(400, '0') + "1";
    ExpectBits(StringToDouble((tiny + "e400").c_str()), std::numeric_limits<double>::infinity(),
               "0.0...1e400");
    EXPECT_DOUBLE_EQ(StringToDouble((tiny + "e300").c_str()), 1e-101);  // within range: added
    ExpectBits(StringToDouble(("1" + std::string(400, '0') + "e-400").c_str()), 0.0,
               "10...0e-400");
    // Digits beyond the 17th raise the exponent past the range without an exponent part.
    ExpectBits(StringToDouble(("-1" + std::string(400, '0')).c_str()),
               -std::numeric_limits<double>::infinity(), "-10...0");
}

// Digits beyond the first 17 are dropped, so the result never exceeds the truncated text.
TEST(StringToDouble, DroppedDigitsNeverRoundUp) {
    ExpectBits(StringToDouble("1.00000000000000009999"), 1.0, "1.00000000000000009999");
    ExpectBits(StringToDouble("100000000000000009999"), 1.0e20, "100000000000000009999");
}

// The wide form reads the same; units are compared whole (U+0135 is not '5').
TEST(WideStringToDouble, SameRulesOnUnits) {
    EXPECT_EQ(WideStringToDouble(u" -12.5e1x"), -125.0);
    EXPECT_EQ(WideStringToDouble(u"1\u01355"), 1.0);
    EXPECT_EQ(WideStringToDouble(u"1\u0165"), 1.0);  // low byte 'e'
    EXPECT_EQ(WideStringToDouble(u"\u0130"), 0.0);   // low byte '0'
    EXPECT_EQ(TextToDouble(nullptr), 0.0);
    EXPECT_EQ(TextToDouble(u"1.5"), 1.5);
}

// The read-ahead form (eight digits at a time) reads exactly what the C-string form reads, also
// when the digit run ends at any place of a block, on the characters beside '0' and '9'.
TEST(StringToDouble, ReadAheadFormMatches) {
    std::mt19937 random(11);
    const char stops[] = {'/', ':', ' ', 'e', '.', 'x', '\x80', '\0'};
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 30);
        for (int k = 0; k < length; ++k) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 2 == 0) {
            text[random() % text.size()] = '.';
        }
        if (random() % 2 == 0) {
            text[random() % text.size()] = stops[random() % sizeof stops];
        }
        if (random() % 3 == 0) {
            text += "e-12";
        }
        const double plain = StringToDouble(text.c_str());
        const double ahead = StringToDouble(text.c_str(), static_cast<std::uint32_t>(text.size()));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(plain), std::bit_cast<std::uint64_t>(ahead)) << text;
    }
    EXPECT_EQ(StringToDouble("12345678901234567890123", 23), 1.2345678901234567e22);
    EXPECT_EQ(StringToDouble("0.12345678:12345678", 19), 0.12345678);
}

// The padded form reads 16 bytes past any place up to the NUL and takes the exponent apart in
// registers: it reads what the C-string form reads whatever the bytes after the NUL hold, on
// every length of digit run, zero run and exponent.
TEST(StringToDouble, PaddedFormMatches) {
    std::mt19937 random(23);
    const char* const signs[] = {"", "-", "+"};
    const char* const exponentSigns[] = {"", "-", "+", " ", "+-", "--"};
    const char letters[] = {'e', 'E', 'd', 'D', 'x', '.', '\0'};
    auto digitsOf = [&](std::uint32_t count, char first) {
        std::string run;
        for (std::uint32_t k = 0; k < count; ++k) {
            run += k == 0 && first != 0 ? first : static_cast<char>('0' + random() % 10);
        }
        return run;
    };
    for (int i = 0; i < 100000; ++i) {
        std::string text = signs[random() % 3];
        text += digitsOf(random() % 22, random() % 3 == 0 ? '0' : 0);
        if (random() % 4 != 0) {
            text += '.';
            text += std::string(random() % 3 == 0 ? random() % 12 : 0, '0');
            text += digitsOf(random() % 22, 0);
        }
        const char letter = letters[random() % sizeof letters];
        if (letter != 0) {
            text += letter;
            text += exponentSigns[random() % 6];
            text += std::string(random() % 4 == 0 ? random() % 10 : 0, '0');
            text += digitsOf(random() % 6, 0);
        }
        if (text.size() > 60) {
            text.resize(60);
        }
        char padded[60 + 16];
        std::memset(padded, '0' + static_cast<int>(random() % 10), sizeof padded);  // any value
        std::memcpy(padded, text.c_str(), text.size() + 1);
        const double plain = StringToDouble(text.c_str());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(plain),
                  std::bit_cast<std::uint64_t>(PaddedStringToDouble(padded)))
            << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(plain),
                  std::bit_cast<std::uint64_t>(
                      StringToDouble(text.c_str(), static_cast<std::uint32_t>(text.size()))))
            << text;
    }
}

// Exponent parts of every length and form, the same through all four readers.
TEST(StringToDouble, ExponentForms) {
    struct Case {
        const char* text;
        double expect;
    };
    const Case cases[] = {
        {"1e0000005", 1e5},
        {"1e+0000000000000000300", 1e300},
        {"1e3410", std::numeric_limits<double>::infinity()},  // stops at 341, which replaces
        {"1e-0341", 0.0},
        {"5e-324", 4.9406564584124654e-324},
        {"1.5e 12", 1.5e12},
        {"1e+-5", 1.0},
        {"2d-3", 0.002},
        {"2D+003", 2000.0},
        {"1E", 1.0},
        {"7e-", 7.0},
        {"1.25e1x", 12.5},
        {"-1e2", -100.0},
    };
    for (const auto& c : cases) {
        char padded[60 + 16] = {};
        std::strcpy(padded, c.text);
        const std::u16string wide(c.text, c.text + std::strlen(c.text));
        ExpectBits(StringToDouble(c.text), c.expect, c.text);
        ExpectBits(StringToDouble(c.text, static_cast<std::uint32_t>(std::strlen(c.text))),
                   c.expect, c.text);
        ExpectBits(PaddedStringToDouble(padded), c.expect, c.text);
        ExpectBits(WideStringToDouble(wide.c_str()), c.expect, c.text);
    }
}

// Against a correctly rounding converter: never more than one unit in the last place apart.
TEST(StringToDouble, WithinOneUlpOfFromChars) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::uint64_t> bits;
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        double value = std::bit_cast<double>(bits(random) & 0x7FFFFFFFFFFFFFFFu);
        if (!std::isfinite(value)) {
            continue;
        }
        const int precision = 1 + i % 17;
        const auto end =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific,
                          precision - 1)
                .ptr;
        *end = 0;
        double expect = 0;
        if (std::from_chars(text, end, expect).ec != std::errc{}) {
            expect = std::numeric_limits<double>::infinity();  // rounded up past DBL_MAX
        }
        const double actual = StringToDouble(text);
        const auto a = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(actual));
        const auto e = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(expect));
        ASSERT_LE(std::abs(a - e), 1) << text;
    }
}

// The core: one multiplication up to 10^27, exact powers of ten, both ends of the range.
TEST(DecimalToDouble, PowersAndEnds) {
    EXPECT_EQ(DecimalToDouble(0, 5), 0.0);
    for (int p = 0; p <= 22; ++p) {
        EXPECT_EQ(DecimalToDouble(1, p), std::pow(10.0, p)) << p;
    }
    EXPECT_EQ(DecimalToDouble(1, 308), 1e308);
    EXPECT_EQ(DecimalToDouble(1, -340), 0.0);
    EXPECT_EQ(DecimalToDouble(99999999999999999, -341), 0.0);
    EXPECT_EQ(DecimalToDouble(1, 309), std::numeric_limits<double>::infinity());
    EXPECT_EQ(DecimalToDouble(1, INT32_MIN), 0.0);
    EXPECT_EQ(DecimalToDouble(49406564584124654, -340), 4.9406564584124654e-324);
    EXPECT_EQ(DecimalToDouble(5, -324), 4.9406564584124654e-324);
    EXPECT_EQ(DecimalToDouble(1, -310), 1e-310);
}

}  // namespace
}  // namespace oq::util::conv
