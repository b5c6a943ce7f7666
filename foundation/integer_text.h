// Decimal integer text: the locale-free parsers and writers shared by the number, time and value
// texts.
#pragma once

#include <cstdint>

namespace oq::util::conv {

// The parsers skip leading space, tab, LF, VT, FF and CR, take an optional '+' or '-' and then
// the decimal digits up to the first other character. Text without digits gives 0; a null
// pointer acts as an empty text. Both unit widths follow one rule; a wide unit counts only as
// the character of its whole value. When `end` is given it receives the first unit after the
// digits, or the start of the text when there are none.

// i32 that saturates at INT32_MAX / INT32_MIN on overflow (the 32-bit atol/atoi).
std::int32_t TextToInt32(const char* text, const char** end = nullptr) noexcept;
std::int32_t TextToInt32(const char16_t* text, const char16_t** end = nullptr) noexcept;

// i64 that saturates at INT64_MAX / INT64_MIN on overflow (_atoi64).
std::int64_t TextToInt64(const char* text, const char** end = nullptr) noexcept;
std::int64_t TextToInt64(const char16_t* text, const char16_t** end = nullptr) noexcept;

// u64 ("%I64u"): '-' negates modulo 2^64, overflow saturates at UINT64_MAX.
std::uint64_t TextToUInt64(const char* text, const char** end = nullptr) noexcept;
std::uint64_t TextToUInt64(const char16_t* text, const char16_t** end = nullptr) noexcept;

// u32 as wcstoul (base 10) reads it where unsigned long has 32 bits: blanks, one '+' or '-',
// decimal digits. Overflow gives 0xFFFFFFFF whatever the sign; otherwise '-' negates modulo
// 2^32 ("-1" gives 0xFFFFFFFF).
std::uint32_t TextToUInt32(const char16_t* text, const char16_t** end = nullptr) noexcept;

// The digit loop of the 32-bit unsigned parsers: the digits of `base` (2 to 36, letters either
// case) from `digits` on, with the rules of TextToUInt32 for overflow and `negative`. `end`
// receives the first unit after the digits; it is left alone when there are none.
std::uint32_t DigitsToUInt32(const char16_t* digits, std::uint32_t base, bool negative,
                             const char16_t** end) noexcept;

// The value of a digit unit (letters either case count 10 to 35), 36 for any other unit.
std::uint32_t DigitValue(char16_t unit) noexcept;

// The longest decimal text of a 64-bit integer: a sign and 20 digits (no terminator).
inline constexpr std::uint32_t kIntegerTextMax = 21;

// Writes the decimal text of the value ('-' for negatives, no terminator) and returns the number
// of units written, at most kIntegerTextMax.
std::uint32_t Int64ToText(std::int64_t value, char* out) noexcept;
std::uint32_t Int64ToText(std::int64_t value, char16_t* out) noexcept;
std::uint32_t UInt64ToText(std::uint64_t value, char* out) noexcept;
std::uint32_t UInt64ToText(std::uint64_t value, char16_t* out) noexcept;

}  // namespace oq::util::conv
