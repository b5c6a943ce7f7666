// Text comparison without case in the user's locale, and the case of single characters.
#pragma once

#include <cstdint>

namespace oq::platform {

// Compares two ranges of UTF-16 units without regard to case, in the user's locale; returns -1,
// 0 or 1 and never fails. POSIX: an ICU collator at secondary strength with word-sort tailoring
// (hyphen and apostrophe ignorable), opened once for the user's locale and cloned per thread.
// Windows: CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE).
// Secondary strength also treats width variants as equal and ignores control and format
// characters; compare ordinally where exact identity matters.
int CompareNoCase(const char16_t* a, std::uint32_t aLength, const char16_t* b,
                  std::uint32_t bLength);

// Simple upper and lower case of one unit (CharUpperW/CharLowerW); a unit whose mapping does not
// round-trip, or a surrogate, stays as it is.
char16_t ToUpper(char16_t unit);
char16_t ToLower(char16_t unit);
// The same per code point over a range, in place; the length never changes and lone surrogates
// stay as they are.
void ToUpper(char16_t* units, std::uint32_t length);
void ToLower(char16_t* units, std::uint32_t length);

// Letter test (iswalpha), used for drive letters.
bool IsAlpha(char16_t unit);

}  // namespace oq::platform
