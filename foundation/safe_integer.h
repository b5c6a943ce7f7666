// Checked unsigned arithmetic for every size and index of strings and vectors.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace oq::rgo {

namespace detail {
// The out-of-line throws of SafeInteger, kept cold.
[[noreturn]] void ThrowSafeIntegerAdd();
[[noreturn]] void ThrowSafeIntegerMultiply();
[[noreturn]] void ThrowSafeIntegerMulBy2();
}  // namespace detail

// Instantiated for u32 (every operation) and u64 (the UTF-8 length sum). Every throwing
// operation leaves `value` unchanged.
template <class T>
class SafeInteger {
    static_assert(std::is_unsigned_v<T>);
    static constexpr T kMax = std::numeric_limits<T>::max();

public:
    constexpr SafeInteger(T initial = 0) noexcept : value(initial) {}

    static constexpr T MaxValue() noexcept { return kMax; }
    constexpr T Value() const noexcept { return value; }
    constexpr bool operator==(T other) const noexcept { return value == other; }

    SafeInteger& Add(T b) {
        if (b > kMax - value) detail::ThrowSafeIntegerAdd();
        value += b;
        return *this;
    }
    SafeInteger& operator+=(T b) { return Add(b); }

    SafeInteger& Multiply(T b) {
        T product;
        if (__builtin_mul_overflow(value, b, &product)) detail::ThrowSafeIntegerMultiply();
        value = product;
        return *this;
    }
    SafeInteger& operator*=(T b) { return Multiply(b); }

    // Doubles the value: a count of 16-bit units turned into bytes.
    SafeInteger& MulBy2() {
        if (value > kMax / 2) detail::ThrowSafeIntegerMulBy2();
        value = static_cast<T>(value * 2);
        return *this;
    }

    SafeInteger& TryAdd(T b, bool& overflow) noexcept {
        overflow = b > kMax - value;
        if (!overflow) value += b;
        return *this;
    }
    SafeInteger& TryMultiply(T b, bool& overflow) noexcept {
        T product;
        overflow = __builtin_mul_overflow(value, b, &product);
        if (!overflow) value = product;
        return *this;
    }
    SafeInteger& TryDouble(bool& overflow) noexcept {
        overflow = value > kMax / 2;
        if (!overflow) value = static_cast<T>(value * 2);
        return *this;
    }

    T value;
};

}  // namespace oq::rgo
