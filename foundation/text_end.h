// The end of a NUL-terminated text.
#pragma once

namespace oq::rgo {

// The position of the first 0 unit of `text`; a null text is an empty range (null, null).
template <class Unit>
constexpr const Unit* TextEnd(const Unit* text) noexcept {
    if (text == nullptr) return text;
    while (*text != 0) ++text;
    return text;
}

}  // namespace oq::rgo
