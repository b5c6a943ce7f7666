// Forward declaration of the string type and its three instantiations.
#pragma once

namespace oq::rgo {

// The locale of a narrow string: the name of its code page (see osdep::GetCodePageID).
struct LocaleAnsi {
    static constexpr const char* name = "";
};
struct LocaleUsAscii {
    static constexpr const char* name = "US-ASCII";
};

template <class Unit, class Locale = LocaleAnsi>
class StringBase;

using String = StringBase<char16_t>;                  // the system string (UTF-16)
using StringA = StringBase<char>;                     // narrow, system ANSI code page
using StringAscii = StringBase<char, LocaleUsAscii>;  // narrow, US-ASCII

}  // namespace oq::rgo
