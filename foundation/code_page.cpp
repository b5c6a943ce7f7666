// Locale names, code pages and the conversions between wide and narrow text.
#include "foundation/code_page.h"

#include <cstring>

#include "foundation/exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/os_error.h"
#include "foundation/text_end.h"
#include "platform/code_page.h"

namespace oq::rgo::osdep {
namespace {

using exception::InvalidLocale;

// A single unit holding the terminator, so an empty range still yields a non-null, NUL-terminated
// array whose end equals its start.
template <class Unit>
ConvertedText<Unit> Empty() {
    ConvertedText<Unit> result{TextArrayNew<Unit>(1), nullptr};
    result.end = result.text.get();
    *result.end = 0;
    return result;
}

// The steps shared by WideToAnsi and AnsiToWide: the code page first, then the empty range, the
// int length, the measuring call and the converting call. `convert` is the platform call; the
// throw functions carry each direction's locations.
template <class Out, class In, class Convert, class ThrowMeasure, class ThrowConvert>
ConvertedText<Out> ConvertThroughSystem(const In* first, const In* last, const char* locale,
                                        Convert convert, ThrowMeasure throwMeasure,
                                        ThrowConvert throwConvert) {
    // Resolved before the empty check, so an unknown locale throws even when there is no text to
    // convert.
    const std::uint32_t codePage = GetCodePageID(locale);
    // A count of 0 means failure further down, so an empty range has to be answered before the
    // platform call.
    if (first == last) return Empty<Out>();
    // The platform call takes an int length; a range above 2^31 - 1 units throws OutOfRange here
    // instead of wrapping to a negative length.
    const int length = NumericCast<std::int32_t>(last - first);
    // With no output buffer the call only measures. The length is explicit, so the count leaves
    // out a terminator: three cp932 bytes forming one double-byte character and one ASCII letter
    // give 2, and the array below gets 3 units.
    const int count = convert(codePage, first, length, nullptr, 0);
    if (count == 0) throwMeasure();
    ConvertedText<Out> result{TextArrayNew<Out>(std::size_t(count) + 1), nullptr};
    // The call is told of count units, not count + 1, which keeps the last unit free for the
    // terminator.
    if (convert(codePage, first, length, result.text.get(), count) == 0) throwConvert();
    result.end = result.text.get() + count;
    *result.end = 0;
    return result;
}

// The code-page-free pair accepts the system code page and US-ASCII by name only.
bool IsCodePageFreeLocale(const char* locale) {
    // Refuses cp932 although GetCodePageID knows it: its characters can take two bytes, which
    // mapping unit by unit cannot handle.
    return locale != nullptr && (*locale == 0 || std::strcmp(locale, "US-ASCII") == 0);
}

// Each unit of [first, last) through `map`, into a new array of the same length plus a 0.
template <class Out, class In, class Map>
ConvertedText<Out> MapUnits(const In* first, const In* last, Map map) {
    if (first == last) return Empty<Out>();
    const std::size_t length = static_cast<std::size_t>(last - first);
    ConvertedText<Out> result{TextArrayNew<Out>(length + 1), nullptr};
    Out* out = result.text.get();
    for (const In* p = first; p != last; ++p) *out++ = map(*p);
    // After the loop out stands at index length, the extra unit allocated for the terminator.
    result.end = out;
    *out = 0;
    return result;
}

}  // namespace

// Null falls through to the throw, as does a name in another case such as "CP932".
std::uint32_t GetCodePageID(const char* localeName) {
    if (localeName != nullptr) {
        if (*localeName == 0) return platform::kCodePageAnsi;
        if (std::strcmp(localeName, "US-ASCII") == 0) return platform::kCodePageUsAscii;
        if (std::strcmp(localeName, "cp932") == 0) return platform::kCodePageShiftJis;
    }
    OQ_THROW(InvalidLocale(), "_GetCodePageID", 58);
}

ConvertedText<char> WideToAnsi(const char16_t* first, const char16_t* last, const char* locale) {
    return ConvertThroughSystem<char>(
        first, last, locale, platform::ToNarrow, [] { OQ_THROW(WinError(), "WideToAnsi", 166); },
        [] { OQ_THROW(WinError(), "WideToAnsi", 176); });
}

ConvertedText<char16_t> AnsiToWide(const char* first, const char* last, const char* locale) {
    return ConvertThroughSystem<char16_t>(
        first, last, locale, platform::ToWide, [] { OQ_THROW(WinError(), "AnsiToWide", 148); },
        [] { OQ_THROW(WinError(), "AnsiToWide", 158); });
}

ConvertedText<char> WideToAnsi(const char16_t* text, const char* locale) {
    return WideToAnsi(text, TextEnd(text), locale);
}

ConvertedText<char16_t> AnsiToWide(const char* text, const char* locale) {
    return AnsiToWide(text, TextEnd(text), locale);
}

// The end pointer is dropped here, so a caller who needs the length must search for the
// terminator, and a NUL inside the source range would end that search early.
TextArray<char> WideToAnsiArray(const char16_t* first, const char16_t* last, const char* locale) {
    return WideToAnsi(first, last, locale).text;
}

TextArray<char16_t> AnsiToWideArray(const char* first, const char* last, const char* locale) {
    return AnsiToWide(first, last, locale).text;
}

// A null text leaves both pointers null, which is an empty range and gives an empty text once the
// locale is accepted.
ConvertedText<char16_t> AnsiToWide(const char* text, int maxBytes, const char* locale) {
    const char* end = text;
    if (text != nullptr) {
        // The limit is tested before the byte is read, so a text that fills maxBytes needs no
        // terminator: "abcdef" with 4 converts "abcd". The limit counts bytes, so it can split a
        // double-byte character.
        for (int n = 0; n < maxBytes && *end != 0; ++n) ++end;
    }
    return AnsiToWide(text, end, locale);
}

ConvertedText<char> NarrowUnits(const char16_t* first, const char16_t* last, const char* locale) {
    if (!IsCodePageFreeLocale(locale)) OQ_THROW(InvalidLocale(), "WideToAnsi", 57);
    // Unit 0x00E9 becomes byte 0xE9 and 0x3042 becomes '?'. A surrogate pair becomes two '?',
    // because the output keeps one byte per unit.
    return MapUnits<char>(
        first, last, [](char16_t unit) { return unit < 0x100 ? static_cast<char>(unit) : '?'; });
}

ConvertedText<char16_t> WidenBytes(const char* first, const char* last, const char* locale) {
    if (!IsCodePageFreeLocale(locale)) OQ_THROW(InvalidLocale(), "AnsiToWide", 57);
    return MapUnits<char16_t>(first, last, [](char byte) {
        // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
        // would otherwise become 0xFFE9 instead of 0x00E9.
        return static_cast<char16_t>(static_cast<unsigned char>(byte));
    });
}

}  // namespace oq::rgo::osdep
