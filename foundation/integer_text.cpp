#include "foundation/integer_text.h"

#include <charconv>
#include <cstdint>

namespace oq::util::conv {

namespace {

template <class Unit>
bool IsBlank(Unit unit) noexcept {
    return unit == ' ' || (unit >= 9 && unit <= 13);
}

// The digits of the text as a magnitude capped at `limit`, and whether a '-' came first.
template <class Unit>
std::uint64_t Magnitude(const Unit* text, std::uint64_t limit, bool& negative,
                        const Unit** end) noexcept {
    negative = false;
    // Stored before the null check and the skipping, so a text without digits hands back its own
    // start, ahead of blanks and sign.
    if (end != nullptr) {
        *end = text;
    }
    if (text == nullptr) {
        return 0;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    std::uint64_t value = 0;
    const Unit* const digits = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<std::uint64_t>(*text - '0');
        // Tested before multiplying, so nothing wraps: with limit 2147483648 and value 214748364,
        // digit 8 still fits exactly and digit 9 gives the limit. Once there, value stays at the
        // limit while the loop consumes the remaining digits, so end lands after them.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    if (end != nullptr && text != digits) {
        *end = text;
    }
    return value;
}

// A signed parse saturating at [-max - 1, max].
template <class Signed, class Unit>
Signed SignedFromText(const Unit* text, const Unit** end, std::uint64_t max) noexcept {
    bool negative = false;
    // The cap is max + 1 because the negative range reaches one further: "-2147483648" keeps its
    // full magnitude, while the same digits without '-' are cut to 2147483647 below.
    const std::uint64_t magnitude = Magnitude(text, max + 1, negative, end);
    if (!negative) {
        return static_cast<Signed>(magnitude > max ? max : magnitude);
    }
    // -magnitude in [-max - 1, 0], computed without overflow.
    return magnitude == 0 ? Signed{0} : static_cast<Signed>(-static_cast<Signed>(magnitude - 1) - 1);
}

template <class Unit>
std::uint64_t UnsignedFromText(const Unit* text, const Unit** end) noexcept {
    bool negative = false;
    const std::uint64_t magnitude = Magnitude(text, UINT64_MAX, negative, end);
    // Unsigned subtraction wraps, so "-1" gives 2^64 - 1.
    return negative ? 0 - magnitude : magnitude;
}

template <class Unit, class Integer>
std::uint32_t WriteInteger(Integer value, Unit* out) noexcept {
    // Holds the longest 64-bit text, so std::to_chars cannot run out of room and its error code
    // needs no check.
    char digits[kIntegerTextMax];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto count = static_cast<std::uint32_t>(result.ptr - digits);
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<Unit>(digits[i]);
    }
    return count;
}

}  // namespace

std::int32_t TextToInt32(const char* text, const char** end) noexcept {
    return SignedFromText<std::int32_t>(text, end, INT32_MAX);
}
std::int32_t TextToInt32(const char16_t* text, const char16_t** end) noexcept {
    return SignedFromText<std::int32_t>(text, end, INT32_MAX);
}
std::int64_t TextToInt64(const char* text, const char** end) noexcept {
    return SignedFromText<std::int64_t>(text, end, INT64_MAX);
}
std::int64_t TextToInt64(const char16_t* text, const char16_t** end) noexcept {
    return SignedFromText<std::int64_t>(text, end, INT64_MAX);
}
std::uint64_t TextToUInt64(const char* text, const char** end) noexcept {
    return UnsignedFromText(text, end);
}
std::uint64_t TextToUInt64(const char16_t* text, const char16_t** end) noexcept {
    return UnsignedFromText(text, end);
}

std::uint32_t DigitValue(char16_t unit) noexcept {
    if (unit >= u'0' && unit <= u'9') {
        return unit - u'0';
    }
    if (unit >= u'a' && unit <= u'z') {
        return unit - u'a' + 10;
    }
    if (unit >= u'A' && unit <= u'Z') {
        return unit - u'A' + 10;
    }
    return 36;
}

std::uint32_t DigitsToUInt32(const char16_t* digits, std::uint32_t base, bool negative,
                             const char16_t** end) noexcept {
    std::uint64_t value = 0;
    bool overflow = false;
    const char16_t* text = digits;
    for (std::uint32_t digit = DigitValue(*text); digit < base; digit = DigitValue(*++text)) {
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (end != nullptr && text != digits) {
        *end = text;
    }
    if (overflow) {
        return 0xFFFFFFFFu;
    }
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

std::uint32_t TextToUInt32(const char16_t* text, const char16_t** end) noexcept {
    if (end != nullptr) {
        *end = text;
    }
    if (text == nullptr) {
        return 0;
    }
    while (IsBlank(*text)) {
        ++text;
    }
    const bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') {
        ++text;
    }
    return DigitsToUInt32(text, 10, negative, end);
}

std::uint32_t Int64ToText(std::int64_t value, char* out) noexcept { return WriteInteger(value, out); }
std::uint32_t Int64ToText(std::int64_t value, char16_t* out) noexcept {
    return WriteInteger(value, out);
}
std::uint32_t UInt64ToText(std::uint64_t value, char* out) noexcept {
    return WriteInteger(value, out);
}
std::uint32_t UInt64ToText(std::uint64_t value, char16_t* out) noexcept {
    return WriteInteger(value, out);
}

}  // namespace oq::util::conv
