// Collation and case on Windows: CompareStringW in the user's locale, and CharUpperW/CharLowerW
// where the mapping round-trips.
#include "platform/text_case.h"

#include <windows.h>

#include <climits>
#include <cwctype>

#include "platform/win32/wide.h"

namespace oq::platform {
namespace {

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// CharUpperW and CharLowerW map a single unit given in the low word of the pointer argument and
// answer it in the low word of the result.
using SystemMapper = LPWSTR(WINAPI*)(LPWSTR);
using BufferMapper = DWORD(WINAPI*)(LPWSTR, DWORD);

struct CaseMapping {
    SystemMapper to, back;
    BufferMapper toBuffer, backBuffer;
};

const CaseMapping kUpper{CharUpperW, CharLowerW, CharUpperBuffW, CharLowerBuffW};
const CaseMapping kLower{CharLowerW, CharUpperW, CharLowerBuffW, CharUpperBuffW};

char16_t SystemMap(SystemMapper map, char16_t unit) {
    const auto argument = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(unit));
    return static_cast<char16_t>(LOWORD(reinterpret_cast<ULONG_PTR>(map(argument))));
}

char16_t MapUnit(const CaseMapping& mapping, char16_t unit) {
    if (IsSurrogate(unit)) return unit;
    const char16_t mapped = SystemMap(mapping.to, unit);
    return mapped != unit && SystemMap(mapping.back, mapped) == unit ? mapped : unit;
}

// A surrogate pair, mapped as one code point where the system maps it and it maps back.
void MapPair(const CaseMapping& mapping, char16_t* pair) {
    char16_t mapped[2] = {pair[0], pair[1]};
    mapping.toBuffer(win32::W(mapped), 2);
    if (!IsHighSurrogate(mapped[0]) || !IsLowSurrogate(mapped[1])) return;
    char16_t back[2] = {mapped[0], mapped[1]};
    mapping.backBuffer(win32::W(back), 2);
    if (back[0] == pair[0] && back[1] == pair[1]) {
        pair[0] = mapped[0];
        pair[1] = mapped[1];
    }
}

void MapRange(const CaseMapping& mapping, char16_t* units, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
            MapPair(mapping, units + i);
            ++i;
        } else {
            units[i] = MapUnit(mapping, units[i]);
        }
    }
}

int SystemLength(std::uint32_t length) {
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

}  // namespace

int CompareNoCase(const char16_t* a, std::uint32_t aLength, const char16_t* b,
                  std::uint32_t bLength) {
    // CompareStringW takes int lengths: beyond INT_MAX units only the longer range can be greater.
    const int x = SystemLength(aLength);
    const int y = SystemLength(bLength);
    if (x == 0 || y == 0) return x == y ? 0 : x == 0 ? -1 : 1;
    const int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, win32::W(a), x,
                                      win32::W(b), y);
    // A failed call counts as equal.
    if (result == CSTR_LESS_THAN) return -1;
    if (result == CSTR_GREATER_THAN) return 1;
    if (result == CSTR_EQUAL && aLength != bLength && (x == INT_MAX || y == INT_MAX)) {
        return aLength < bLength ? -1 : 1;
    }
    return 0;
}

char16_t ToUpper(char16_t unit) { return MapUnit(kUpper, unit); }
char16_t ToLower(char16_t unit) { return MapUnit(kLower, unit); }
void ToUpper(char16_t* units, std::uint32_t length) { MapRange(kUpper, units, length); }
void ToLower(char16_t* units, std::uint32_t length) { MapRange(kLower, units, length); }

bool IsAlpha(char16_t unit) { return std::iswalpha(static_cast<wint_t>(unit)) != 0; }

}  // namespace oq::platform
