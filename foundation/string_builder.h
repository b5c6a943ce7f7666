// A small builder of wide texts: strings, C strings and decimal integers, appended in turn.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

namespace oq::rgo {

class StringBuilder {
public:
    StringBuilder() = default;

    StringBuilder& operator<<(const String& part);
    StringBuilder& operator<<(const char16_t* part);
    // The value in decimal, as "%d" writes it (see IntToText).
    StringBuilder& operator<<(std::int32_t value);

    // The text built so far.
    String& Text() noexcept { return text; }
    const String& Text() const noexcept { return text; }

private:
    String text;
};

// Appends the decimal text of `value` ("%d": a minus sign for negatives, no padding) to the
// builder's text.
void IntToText(StringBuilder& builder, std::int32_t value);

}  // namespace oq::rgo
