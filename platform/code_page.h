// Conversions between UTF-16 and the system's narrow code pages.
#pragma once

#include <cstdint>

namespace oq::platform {

enum : std::uint32_t {
    kCodePageAnsi = 0,      // the system "ANSI" code page: UTF-8 on POSIX
    kCodePageShiftJis = 932,
    kCodePageUsAscii = 20127,
    kCodePageUtf8 = 65001,  // UTF-8 on every system (CP_UTF8 on Windows)
};

// WideCharToMultiByte/MultiByteToWideChar in shape: converts `length` units (or bytes) of
// `text`; with `capacity` 0 only measures. Returns the number of bytes (or units) written or
// needed, or 0 on failure with the last error set (kErrorInsufficientBuffer when the output is
// too small, kErrorInvalidParameter for an unknown code page or a negative length).
// Code page 0 on POSIX, and 65001 everywhere: a lone surrogate becomes EF BF BD, invalid bytes
// become U+FFFD, a surrogate pair takes four bytes. 20127: units outside ASCII become '?'. 932: ICU with '?'.
int ToNarrow(std::uint32_t codePage, const char16_t* text, int length, char* out, int capacity);
int ToWide(std::uint32_t codePage, const char* text, int length, char16_t* out, int capacity);

// Fault seam for tests, per thread, reset in every fixture.
namespace fault {
// The k-th call from now of ToNarrow or ToWide (measuring or converting) fails with
// kErrorNoUnicodeTranslation.
void CodePageFailNth(std::uint32_t k);
// Switches the code-page fault off.
void CodePageReset();
}  // namespace fault

}  // namespace oq::platform
