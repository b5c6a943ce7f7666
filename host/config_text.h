// The text routines of the open parameters: escaping a bare path for XML, and the two integer
// readings of parameter texts, both on char16_t text without the wide C library.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; quotes and everything else stay.
oq::rgo::String XmlTextEscape(const oq::rgo::String& text);

namespace oq::util::conv {

// An unsigned 32-bit number with automatic base, as wcstoul(text, nullptr, 0) reads it where
// unsigned long has 32 bits: blanks (space, tab, LF, VT, FF, CR), one '+' or '-', then "0x" or
// "0X" and hexadecimal digits, a leading '0' and octal digits, else decimal digits, up to the
// first unit that is no digit of the base. No digits give 0; overflow gives 0xFFFFFFFF whatever
// the sign; otherwise '-' negates modulo 2^32 ("-1" gives 0xFFFFFFFF). A null text gives 0.
std::uint32_t TextToUInt32AutoBase(const char16_t* text) noexcept;

}  // namespace oq::util::conv

// The bulk fragmentation of a parameter text: its 32-bit decimal value as _wtoi reads it
// (saturating at INT32_MAX / INT32_MIN), the low 16 bits of that as a signed value, then
// clamped to 0 to 100.
std::int16_t BulkFragmentationFromText(const char16_t* text) noexcept;
