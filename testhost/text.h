// Small text helpers of the test host: names as hash keys and as narrow text for reports.
#pragma once

#include <string>
#include <string_view>

#include "foundation/string_base.h"

namespace testhost {

inline std::u16string_view View(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}
inline std::u16string_view View(const oq::rgo::String& text) {
    return std::u16string_view(text.CStr(), text.Length());
}

// UTF-8 of a name, for problem reports.
std::string Narrow(std::u16string_view text);

}  // namespace testhost
