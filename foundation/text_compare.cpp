// Ordinal and no-case comparison of wide and narrow texts.
//
// The Windows 2000 path of the no-case range compares (a unit-by-unit CompareStringW walk after
// setlocale(LC_CTYPE, ""), and for narrow text a walk by multibyte characters) is left out:
// Windows 2000 cannot run x86-64 code, and POSIX has no such system, so it could never be taken.
#include "foundation/text_compare.h"

#include <cstddef>
#include <type_traits>

#include "foundation/code_page.h"
#include "foundation/numeric_cast.h"
#include "foundation/text_end.h"
#include "platform/text_case.h"

namespace oq::rgo {
namespace {

// A range length as the int of the system's compare and conversion calls.
std::uint32_t IntLength(std::ptrdiff_t length) {
    return static_cast<std::uint32_t>(NumericCast<std::int32_t>(length));
}

// Units of each range folded by `fold` and compared unsigned in order: at the first difference
// -1 or 1; when a range ends, a's remaining length minus b's.
template <class Unit, class Fold>
int CompareFolded(const Unit* a, const Unit* aEnd, const Unit* b, const Unit* bEnd, Fold fold) {
    using Unsigned = std::make_unsigned_t<Unit>;
    for (; a != aEnd && b != bEnd; ++a, ++b) {
        const Unsigned x = fold(static_cast<Unsigned>(*a));
        const Unsigned y = fold(static_cast<Unsigned>(*b));
        if (x != y) return x < y ? -1 : 1;
    }
    return NumericCast<std::int32_t>((aEnd - a) - (bEnd - b));
}

constexpr auto Same = [](auto unit) { return unit; };

}  // namespace

int CompareNoCase(const char16_t* a, const char16_t* b) {
    return CompareNoCase(a, TextEnd(a), b, TextEnd(b));
}

int CompareNoCase(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                  const char16_t* bEnd) {
    const std::uint32_t aLength = IntLength(aEnd - a);
    const std::uint32_t bLength = IntLength(bEnd - b);
    return platform::CompareNoCase(a, aLength, b, bLength);
}

int CompareNoCase(const char* a, const char* b) {
    return CompareNoCase(a, TextEnd(a), b, TextEnd(b));
}

int CompareNoCase(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    const auto wideA = osdep::AnsiToWide(a, aEnd, "");
    const auto wideB = osdep::AnsiToWide(b, bEnd, "");
    return CompareNoCase(wideA.text.get(), wideA.end, wideB.text.get(), wideB.end);
}

int CompareOrdinal(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int CompareOrdinal(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                   const char16_t* bEnd) {
    return CompareFolded(a, aEnd, b, bEnd, Same);
}

int CompareOrdinal(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    return CompareFolded(a, aEnd, b, bEnd, Same);
}

int CompareNoCaseInvariant(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                           const char16_t* bEnd) {
    return CompareFolded(a, aEnd, b, bEnd, [](char16_t unit) { return platform::ToUpper(unit); });
}

int CompareNoCaseInvariant(const char16_t* a, const char16_t* b) {
    return CompareNoCaseInvariant(a, TextEnd(a), b, TextEnd(b));
}

int CompareNoCaseInvariant(const char* a, const char* aEnd, const char* b, const char* bEnd) {
    // _strnicmp in the C locale: ASCII letters lower-cased, every other byte as it is.
    return CompareFolded(a, aEnd, b, bEnd, [](unsigned char byte) {
        return static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    });
}

}  // namespace oq::rgo
