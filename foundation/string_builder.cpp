/*
 * Appends each part to one wide string and returns the builder, so that calls chain; an integer
 * goes through IntToText.
 */
#include "foundation/string_builder.h"

#include <charconv>

namespace oq::rgo {

StringBuilder& StringBuilder::operator<<(const String& part) {
    text += part;
    return *this;
}

StringBuilder& StringBuilder::operator<<(const char16_t* part) {
    text += part;
    return *this;
}

StringBuilder& StringBuilder::operator<<(std::int32_t value) {
    IntToText(*this, value);
    return *this;
}

void IntToText(StringBuilder& builder, std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    constexpr std::uint32_t kUnits = 64;
    char digits[kUnits];
    // std::to_chars writes the classic form, whatever the process locale.
    const char* const last = std::to_chars(digits, digits + kUnits, value).ptr;
    // to_chars writes no terminator, so count carries the length.
    char16_t units[kUnits];
    std::uint32_t count = 0;
    for (const char* p = digits; p != last; ++p) units[count++] = static_cast<char16_t>(*p);
    builder.Text().Append(units, count);
}

}  // namespace oq::rgo
