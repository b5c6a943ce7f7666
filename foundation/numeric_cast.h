// Checked narrowing of integers to the u32 and i32 of the library's sizes.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace oq::rgo {

namespace detail {
[[noreturn]] void ThrowNumericCast();
}

// To u32 from a 64-bit count, size or pointer difference; to i32 from a 64-bit signed value.
// A value that does not fit throws OutOfRange at (NumericCast, 67).
template <class To, class From>
inline To NumericCast(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    if (!std::in_range<To>(value)) detail::ThrowNumericCast();
    return static_cast<To>(value);
}

}  // namespace oq::rgo
