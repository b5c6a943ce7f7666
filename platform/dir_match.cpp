// The name matchers of the directory listing, the same on every backend.
#include "platform/dir_list.h"
#include "platform/text_case.h"

namespace oq::platform {
namespace {

bool SameUnit(char16_t a, char16_t b) { return a == b || ToUpper(a) == ToUpper(b); }

// '*' is any run, '?' one unit, anything else itself without case. Greedy with backtracking to
// the last '*', which is linear in practice and never exponential.
bool MatchRange(const char16_t* pattern, const char16_t* patternEnd, const char16_t* name,
                const char16_t* nameEnd) {
    const char16_t* star = nullptr;
    const char16_t* starName = nullptr;
    while (name != nameEnd) {
        if (pattern != patternEnd && *pattern == u'*') {
            star = ++pattern;
            starName = name;
        } else if (pattern != patternEnd && (*pattern == u'?' || SameUnit(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (pattern != patternEnd && *pattern == u'*') ++pattern;
    return pattern == patternEnd;
}

}  // namespace

bool WildcardMatch(const char16_t* pattern, std::uint32_t patternLength, const char16_t* name,
                   std::uint32_t nameLength) {
    const char16_t* patternEnd = pattern + patternLength;
    const char16_t* nameEnd = name + nameLength;
    if (MatchRange(pattern, patternEnd, name, nameEnd)) return true;
    // A trailing ".*" also matches a name without extension: "meas.*" matches "meas".
    const bool anyExtension =
        patternLength >= 2 && patternEnd[-2] == u'.' && patternEnd[-1] == u'*';
    return anyExtension && MatchRange(pattern, patternEnd - 2, name, nameEnd);
}

bool StemMatch(const char16_t* stem, std::uint32_t stemLength, const char16_t* name,
               std::uint32_t nameLength) {
    if (nameLength < stemLength) return false;
    if (nameLength > stemLength && name[stemLength] != u'.') return false;
    for (std::uint32_t i = 0; i < stemLength; ++i) {
        if (!SameUnit(stem[i], name[i])) return false;
    }
    return true;
}

}  // namespace oq::platform
