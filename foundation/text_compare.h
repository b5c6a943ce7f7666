// Ordinal and no-case comparison of wide and narrow texts.
#pragma once

#include <cstdint>

namespace oq::rgo {

// No-case compares in the user's locale (the platform collator); -1, 0 or 1. The C-string forms
// stop at the first 0 unit, the range forms don't. A range longer than an int holds throws
// OutOfRange at (NumericCast, 67).
int CompareNoCase(const char16_t* a, const char16_t* b);
int CompareNoCase(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                  const char16_t* bEnd);
// Narrow: code page 0 converted to wide, then the collator.
int CompareNoCase(const char* a, const char* b);
int CompareNoCase(const char* a, const char* aEnd, const char* b, const char* bEnd);

// Ordinal compares. C strings: -1, 0 or 1, units compared unsigned. Ranges: the sign at the
// first difference, else a's length minus b's length (NumericCast to i32).
int CompareOrdinal(const char16_t* a, const char16_t* b);
int CompareOrdinal(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                   const char16_t* bEnd);
int CompareOrdinal(const char* a, const char* aEnd, const char* b, const char* bEnd);

// Locale-independent no-case compares of ranges: wide units upper-cased (simple case), narrow
// bytes lower-cased in ASCII (as _strnicmp in the C locale); then the length difference.
int CompareNoCaseInvariant(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                           const char16_t* bEnd);
int CompareNoCaseInvariant(const char* a, const char* aEnd, const char* b, const char* bEnd);
// The wide fold over two NUL-terminated texts, stopping at the first 0 unit.
int CompareNoCaseInvariant(const char16_t* a, const char16_t* b);

// CompareString's result: 1/2/3 to -1/0/1, anything else (a failed call) to 0.
constexpr int MapCompareStringResult(int result) {
    return result == 1 ? -1 : result == 3 ? 1 : 0;
}

// The key order of every map and set keyed by file name, URL or model URI: the no-case range
// compare is negative.
struct LessNoCase {
    template <class S>
    bool operator()(const S& a, const S& b) const {
        return CompareNoCase(a.Begin(), a.End(), b.Begin(), b.End()) < 0;
    }
};

}  // namespace oq::rgo
