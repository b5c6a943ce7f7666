// Numbers as the C runtime's "%d", "%u", "%I64i", "%I64u" and "%g" print them in the C locale,
// formatted on the stack with std::to_chars (no locale, no wide C library). The host error value
// and the log stream their numbers through these.
#pragma once

#include <cstdint>

namespace DataCache {

// The ASCII text of one number; not NUL-terminated.
struct NumberChars {
    char text[32];
    std::uint32_t length = 0;

    const char* begin() const noexcept { return text; }
    const char* end() const noexcept { return text + length; }
};

// Decimal, at any width up to 64 bits ("%d", "%I64i" / "%u", "%I64u").
NumberChars NumberCharsOf(long long value) noexcept;
NumberChars NumberCharsOf(unsigned long long value) noexcept;
// "%g": six significant digits, shortest of fixed and exponent form, trailing zeros dropped.
NumberChars NumberCharsOf(double value) noexcept;

}  // namespace DataCache
