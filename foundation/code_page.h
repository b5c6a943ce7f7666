// Locale names, code pages and the conversions between wide and narrow text.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/text_array.h"

namespace oq::rgo::osdep {

// "" -> 0 (the system ANSI code page), "US-ASCII" -> 20127, "cp932" -> 932, compared exactly;
// anything else throws InvalidLocale at (_GetCodePageID, 58).
std::uint32_t GetCodePageID(const char* localeName);

// A converted text: a new NUL-terminated array and the end pointer (at the terminator).
template <class Unit>
struct ConvertedText {
    TextArray<Unit> text;
    Unit* end = nullptr;
};

// Through the operating system's code pages. Failures throw WinError at (WideToAnsi, 166/176)
// and (AnsiToWide, 148/158).
ConvertedText<char> WideToAnsi(const char16_t* first, const char16_t* last, const char* locale);
ConvertedText<char16_t> AnsiToWide(const char* first, const char* last, const char* locale);
// Convenience forms: a NUL-terminated text; a range returning only the array; at most n bytes,
// stopping at the first NUL (n < 1 gives an empty text).
ConvertedText<char> WideToAnsi(const char16_t* text, const char* locale);
ConvertedText<char16_t> AnsiToWide(const char* text, const char* locale);
TextArray<char> WideToAnsiArray(const char16_t* first, const char16_t* last, const char* locale);
TextArray<char16_t> AnsiToWideArray(const char* first, const char* last, const char* locale);
ConvertedText<char16_t> AnsiToWide(const char* text, int maxBytes, const char* locale);

// The code-page-free pair: only "" or "US-ASCII" (else InvalidLocale at (WideToAnsi, 57) /
// (AnsiToWide, 57)). Narrowing keeps units below 256 as their low byte and writes '?' for the
// rest; widening zero-extends each byte.
ConvertedText<char> NarrowUnits(const char16_t* first, const char16_t* last, const char* locale);
ConvertedText<char16_t> WidenBytes(const char* first, const char* last, const char* locale);

}  // namespace oq::rgo::osdep
