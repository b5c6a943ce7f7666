// Double to text in fixed, scientific and general notation, and the number tokens of the
// numeric format. Locale-free: the digits come from std::to_chars.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"

namespace oq::util::conv {

// Format flags: fixed, scientific (neither or both: general), upper-case exponent letter,
// always a point, a '+' on positive values.
inline constexpr std::uint32_t kFloatFixed = 0x40;
inline constexpr std::uint32_t kFloatScientific = 0x80;
inline constexpr std::uint32_t kFloatUpper = 0x200;
inline constexpr std::uint32_t kFloatPoint = 0x400;
inline constexpr std::uint32_t kFloatPlus = 0x800;

// Limits of the digit generators: places of the fixed form, digits of the exponent form, and
// the size of their digit buffer (digits and a NUL).
inline constexpr std::int32_t kFixedPlacesMax = 36;
inline constexpr std::int32_t kExponentDigitsMax = 35;
inline constexpr std::uint32_t kFloatDigitsSize = 402;
using FloatDigits = char[kFloatDigitsSize];

// Fixed form: the digits of round(|value| x 10^places) without leading zeros ("" for 0), and
// decimalPoint = length - places; places is clamped to [0, 36]. 0.0005 at 3 places gives "1"
// and -2. Returns the length; the digits end with a NUL. Non-finite values give "" and 0.
std::uint32_t FixedDigits(double value, std::int32_t places, FloatDigits& digits,
                          std::int32_t& decimalPoint, bool& negative) noexcept;
// Exponent form: exactly count significant digits (count clamped to [0, 35]) and decimalPoint =
// decimal exponent + 1. Otherwise as FixedDigits.
std::uint32_t ExponentDigits(double value, std::int32_t count, FloatDigits& digits,
                             std::int32_t& decimalPoint, bool& negative) noexcept;

// "NaN" (quiet or signalling), "INF" or "-INF" for a non-finite value, else null.
const char16_t* FloatSpecialName(double value) noexcept;

// The formatter over a generator's digit string (NUL-terminated) and decimal-point position.
// The buffer forms below write at most `capacity` units (no terminator) and return the length
// of the whole text, as snprintf does; kFloatTextMax units hold every text of a precision up to
// 36.
inline constexpr std::uint32_t kFloatTextMax = 400;
std::uint32_t FloatFormat(char16_t* out, std::uint32_t capacity, const char* digits,
                          std::int32_t decimalPoint, bool negative, double value,
                          std::uint32_t flags, std::int32_t precision) noexcept;
// Fixed: min(precision, 36) places; scientific: min(precision + 1, 35) digits; general:
// min(precision, 35) digits; then FloatFormat.
std::uint32_t FloatWrite(char16_t* out, std::uint32_t capacity, std::uint32_t flags,
                         std::int32_t precision, double value) noexcept;
// FloatWrite in narrow units (every unit of the text is ASCII).
std::uint32_t FloatWrite(char* out, std::uint32_t capacity, std::uint32_t flags,
                         std::int32_t precision, double value) noexcept;
// Fixed notation with min(precision, 36) places.
std::uint32_t FloatWriteFixed(double value, std::int32_t precision, char16_t* out,
                              std::uint32_t capacity) noexcept;

// The same, appended to a wide string through a stack buffer; they throw what Append throws.
void FloatFormat(rgo::String& out, const char* digits, std::int32_t decimalPoint, bool negative,
                 double value, std::uint32_t flags, std::int32_t precision);
void FloatWrite(rgo::String& out, std::uint32_t flags, std::int32_t precision, double value);
void FloatWriteFixed(double value, std::int32_t precision, rgo::String& out);
// Appends FloatSpecialName and answers true for a non-finite value; otherwise answers false and
// sets zero for +-0 and negative for -0 and every negative finite value.
bool FloatSpecialText(rgo::String& out, double value, bool& zero, bool& negative);

// The longest token of the numeric format; token buffers hold it and a NUL.
inline constexpr std::uint32_t kNumericTokenMax = 60;
using NumericToken = char[kNumericTokenMax + 1];

// Copies the token at the start of text: units up to the first NUL, space, tab, LF or CR, at most
// 60, each narrowed to its low byte. `end` is the first unit not copied. Returns the count.
std::uint32_t NumericTokenCopy(const char16_t* text, NumericToken& token,
                               const char16_t*& end) noexcept;
// A token buffer that PaddedStringToDouble may read 16 bytes past any place up to its NUL.
inline constexpr std::uint32_t kPaddedTokenSize = 80;
using PaddedNumericToken = char[kPaddedTokenSize];
// NumericTokenCopy into a padded buffer: the NUL and the 15 bytes after it are NUL (the rest of
// the buffer is left as it was).
std::uint32_t NumericTokenCopy(const char16_t* text, PaddedNumericToken& token,
                               const char16_t*& end) noexcept;

// The characters that NumericTokenTranslate maps.
struct NumericSymbols {
    char16_t decimalSeparator;
    bool groupingActive;
    char16_t groupingCharacter;
    char16_t exponentUpper;
    char16_t exponentLower;
};
// Translates the first `count` units of text (fewer at a NUL, none for count < 1), storing at
// most 60: the grouping character is dropped when active, the decimal separator becomes '.',
// either exponent letter 'e', and every other unit is narrowed to its low byte. Returns the count.
std::uint32_t NumericTokenTranslate(const char16_t* text, std::int32_t count,
                                    const NumericSymbols& symbols, NumericToken& token) noexcept;

}  // namespace oq::util::conv
