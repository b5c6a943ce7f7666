// The string's searches: exact, unit by unit.
#include <algorithm>
#include <string>

#include "foundation/string_base.h"

namespace oq::rgo {

namespace {

// Linear scan of the set. An empty set contains no unit, and the single-unit searches pass a set
// of one.
template <class Unit>
bool InSet(const Unit* set, const Unit* setEnd, Unit unit) {
    return std::find(set, setEnd, unit) != setEnd;
}

}  // namespace

// First index >= start whose unit is (inSet) or is not in the set.
template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindFirst(const Unit* set, const Unit* setEnd,
                                                  std::uint32_t start, bool inSet) const {
    const std::uint32_t length = Length();
    // A start at or past the length, npos included, skips the loop and gives npos, so callers need
    // no range check.
    for (std::uint32_t i = start; i < length; ++i) {
        // Comparing with inSet lets one loop serve both questions: in "aab" with the set "a", true
        // gives 0 and false gives 2.
        if (InSet(set, setEnd, begin[i]) == inSet) return i;
    }
    return npos;
}

// Last index <= min(start, length - 1) whose unit is (inSet) or is not in the set.
template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindLast(const Unit* set, const Unit* setEnd,
                                                 std::uint32_t start, bool inSet) const {
    const std::uint32_t length = Length();
    // Must come before the loop: length - 1 would wrap to 0xFFFFFFFF for an empty string and the
    // scan would read outside the buffer.
    if (length == 0) return npos;
    // i starts one past the first candidate and is decremented by the test, so index 0 is still
    // visited and the unsigned counter never wraps inside the body. With length 5 and start npos,
    // i begins at 5 and the body sees 4 down to 0.
    for (std::uint32_t i = std::min(start, length - 1) + 1; i-- > 0;) {
        if (InSet(set, setEnd, begin[i]) == inSet) return i;
    }
    return npos;
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::Find(const StringBase& text, std::uint32_t start) const {
    const std::uint32_t length = Length();
    const std::uint32_t count = text.Length();
    // The first test keeps length - start from wrapping, and subtracting avoids the overflow that
    // start + count could have. An empty text is found at start itself while start < length, but
    // gives npos at the end or in an empty string.
    if (start >= length || count > length - start) return npos;
    const Unit* found = std::search(begin + start, end, text.begin, text.end);
    return found == end ? npos : static_cast<std::uint32_t>(found - begin);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::Find(Unit unit, std::uint32_t start) const {
    // The parameter itself serves as a one-unit set; it outlives the call, so the pointers stay
    // valid.
    return FindFirst(&unit, &unit + 1, start, true);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindFirstOf(const StringBase& set,
                                                    std::uint32_t start) const {
    return FindFirst(set.begin, set.end, start, true);
}

// An empty set excludes nothing, so the result is then start, provided it lies inside the string.
template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindFirstNotOf(const StringBase& set,
                                                       std::uint32_t start) const {
    return FindFirst(set.begin, set.end, start, false);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindLastOf(const StringBase& set,
                                                   std::uint32_t start) const {
    return FindLast(set.begin, set.end, start, true);
}

// Suits trimming: "ab  " with a set of one space gives 1, so the kept length is the result + 1. If
// every unit is in the set, npos + 1 wraps to 0, again the right length.
template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindLastNotOf(const StringBase& set,
                                                      std::uint32_t start) const {
    return FindLast(set.begin, set.end, start, false);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindLastOf(Unit unit, std::uint32_t start) const {
    return FindLast(&unit, &unit + 1, start, true);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FindLastNotOf(Unit unit, std::uint32_t start) const {
    return FindLast(&unit, &unit + 1, start, false);
}

// Makes the same call as FindLastOf for a single unit, so the two agree for every start.
template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::ReverseFind(Unit unit, std::uint32_t start) const {
    return FindLast(&unit, &unit + 1, start, true);
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::ReverseFind(const StringBase& text,
                                                    std::uint32_t start) const {
    const std::uint32_t length = Length();
    const std::uint32_t count = text.Length();
    if (count > length) return npos;
    // start bounds where a match begins, not where it ends. For "abc" in "abcabc" the last
    // possible beginning is 6 - 3 = 3, so npos gives 3 and a start of 2 gives 0. The earlier
    // length test keeps the subtraction from wrapping.
    for (std::uint32_t i = std::min(start, length - count) + 1; i-- > 0;) {
        // Comparing zero units yields equality, so an empty text is found at min(start, length),
        // even in an empty string, unlike in Find.
        if (std::char_traits<Unit>::compare(begin + i, text.begin, count) == 0) return i;
    }
    return npos;
}

// The header declares these classes extern, so the members defined here are emitted only through
// this list. A search added to this file needs an entry too.
#define OQ_INSTANTIATE_SEARCH(S)                                                              \
    template std::uint32_t S::FindFirst(const S::UnitType*, const S::UnitType*, std::uint32_t, bool) \
        const;                                                                                \
    template std::uint32_t S::FindLast(const S::UnitType*, const S::UnitType*, std::uint32_t, bool)  \
        const;                                                                                \
    template std::uint32_t S::Find(const S&, std::uint32_t) const;                            \
    template std::uint32_t S::Find(S::UnitType, std::uint32_t) const;                             \
    template std::uint32_t S::FindFirstOf(const S&, std::uint32_t) const;                     \
    template std::uint32_t S::FindFirstNotOf(const S&, std::uint32_t) const;                  \
    template std::uint32_t S::FindLastOf(const S&, std::uint32_t) const;                      \
    template std::uint32_t S::FindLastNotOf(const S&, std::uint32_t) const;                   \
    template std::uint32_t S::FindLastOf(S::UnitType, std::uint32_t) const;                       \
    template std::uint32_t S::FindLastNotOf(S::UnitType, std::uint32_t) const;                    \
    template std::uint32_t S::ReverseFind(S::UnitType, std::uint32_t) const;                      \
    template std::uint32_t S::ReverseFind(const S&, std::uint32_t) const

OQ_INSTANTIATE_SEARCH(String);
OQ_INSTANTIATE_SEARCH(StringA);
OQ_INSTANTIATE_SEARCH(StringAscii);

#undef OQ_INSTANTIATE_SEARCH

}  // namespace oq::rgo
