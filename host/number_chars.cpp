/*
 * Turns integers and doubles into text through one template that writes into a fixed buffer inside
 * the returned object, so no call allocates.
 */
#include "host/number_chars.h"

#include <charconv>

namespace DataCache {

namespace {

template <class T, class... Options>
NumberChars Format(T value, Options... format) noexcept {
    NumberChars result;
    // 32 characters hold every 64-bit integer and every "%g" text ("-1.79769e+308").
    const std::to_chars_result end =
        std::to_chars(result.text, result.text + sizeof result.text, value, format...);
    // to_chars writes no terminator, so the end pointer gives the length: 1e-7 becomes "1e-07",
    // length 5.
    result.length = static_cast<std::uint32_t>(end.ptr - result.text);
    return result;
}

}  // namespace

NumberChars NumberCharsOf(long long value) noexcept {
    return Format(value);
}

NumberChars NumberCharsOf(unsigned long long value) noexcept {
    return Format(value);
}

NumberChars NumberCharsOf(double value) noexcept {
    return Format(value, std::chars_format::general, 6);
}

}  // namespace DataCache
