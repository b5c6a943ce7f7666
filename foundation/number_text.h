// Decimal text to double in the fixed notation of header texts, independent of the locale.
#pragma once

#include <cstdint>

namespace oq::util::conv {

// Reads [blanks][+|-]digits[.digits][(e|E|d|D)[+| |-]digits] and ignores what follows. At most 17
// significant digits count; further digits are dropped, never rounded. No "inf", "nan" or hex
// forms: text without a digit gives +-0.0. Raises nothing.
double StringToDouble(const char* text) noexcept;
// The same for a text whose first `length` bytes may all be read (it still ends at its first
// NUL, which lies at or before text[length]); reads ahead in blocks of eight.
double StringToDouble(const char* text, std::uint32_t length) noexcept;
// The same for a text after whose NUL at least 15 more initialised bytes may be read (their
// values do not matter); reads in blocks of eight without a bound, the quickest form.
double PaddedStringToDouble(const char* text) noexcept;
// The same on UTF-16 units; a unit counts only as the character of its whole value.
double WideStringToDouble(const char16_t* text) noexcept;
// WideStringToDouble, with 0.0 for a null pointer.
double TextToDouble(const char16_t* text) noexcept;

// The core: digits x 10^exponent as the 64-bit scaling gives it. The product is rounded to 64
// bits after each of its two multiplications and then to 53, so it may lie one unit in the last
// place from the nearest double ('276134869692620e-211' gives 2.7613486969262003e-197). Digits 0
// or an exponent below -340 give +0.0, an exponent above 308 +infinity.
double DecimalToDouble(std::uint64_t digits, std::int32_t exponent) noexcept;

// One entry of the power-of-ten table: 10^p = (mantissa / 2^64) x 2^exponent.
struct PowerOfTen {
    std::uint64_t mantissa;
    std::int16_t exponent;
};
inline constexpr std::uint32_t kPowerOfTenCount = 50;
// Entries 0-26: 10^1 ... 10^27; 27-36: 10^55, 10^83 ... 10^307; 37-49: 10^-28 ... 10^-364; and
// after them 10^0 = {2^63, 1}, the identity of the scaling.
extern const PowerOfTen kPowersOfTen[kPowerOfTenCount + 1];

}  // namespace oq::util::conv
