// The string's buffer rules, construction, appending, cutting and changing.
#include "foundation/string_base.h"

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/message_exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/safe_integer.h"
#include "platform/alloc.h"

namespace oq::rgo {

namespace detail {

// Compares by subtraction because kept + inserted could wrap. Equality is refused too: a length of
// 0xFFFFFFFF would leave no room to count the terminator, so 0xFFFFFFFE is the longest result let
// through.
bool ReplaceResultTooLarge(std::uint32_t kept, std::uint32_t inserted) noexcept {
    return kept >= 0xFFFFFFFFu - inserted;
}

}  // namespace detail

namespace {

// The number is part of the location the exception reports, which is why each of these checks has
// its own helper although type and message are the same.
[[noreturn]] void ThrowStringOffset627() {
    OQ_THROW(exception::OutOfRange2(StringA("String offset out of range")), "StringBase", 627);
}
[[noreturn]] void ThrowStringOffset1043() {
    OQ_THROW(exception::OutOfRange2(StringA("String offset out of range")), "StringBase", 1043);
}
[[noreturn]] void ThrowStringOffset1215() {
    OQ_THROW(exception::OutOfRange2(StringA("String offset out of range")), "StringBase", 1215);
}
[[noreturn]] void ThrowStringOffset1247() {
    OQ_THROW(exception::OutOfRange2(StringA("String offset out of range")), "StringBase", 1247);
}
[[noreturn]] void ThrowResultTooLarge1253() {
    OQ_THROW(exception::BoundExceeded2(StringA("Resulting string too large")), "StringBase", 1253);
}

}  // namespace

// Returns start so that the check can sit inside an expression, as in a constructor's initialiser.
// A start equal to length passes and means an empty part.
std::uint32_t detail::PartStart(std::uint32_t start, std::uint32_t length) {
    if (start > length) ThrowStringOffset627();
    return start;
}

namespace {

// Bytes of a buffer of `units` units of text plus the terminator.
template <class Unit>
std::size_t BufferBytes(std::uint32_t units) {
    // Three char16_t units need (3 + 1) * 2 = 8 bytes. Both steps are checked in 32 bits, so a
    // char16_t text longer than 0x7FFFFFFE units throws here, before any allocation is tried.
    SafeInteger<std::uint32_t> count(units);
    count.Add(1);
    if constexpr (sizeof(Unit) == 2) count.MulBy2();
    return count.Value();
}

// Length of a C string; null counts as empty.
template <class Unit>
std::uint32_t Measure(const Unit* text) {
    return text == nullptr ? 0 : NumericCast<std::uint32_t>(std::char_traits<Unit>::length(text));
}

// Whether p points into [first, last].
template <class Unit>
bool Inside(const Unit* p, const Unit* first, const Unit* last) {
    // std::less orders pointers into unrelated buffers too, where the built-in < promises nothing.
    // Both ends count as inside.
    return !std::less<const Unit*>()(p, first) && !std::less<const Unit*>()(last, p);
}

}  // namespace

// ---- buffer rules

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(Uninitialised, std::uint32_t length) {
    // Even an empty string gets a buffer, for its terminator. capEnd marks the last unit, which is
    // reserved for the terminator, so the capacity does not count it. The text is left unset for
    // the caller to fill.
    begin = static_cast<Unit*>(MemAlloc(BufferBytes<Unit>(length)));
    end = begin + length;
    capEnd = end;
    *end = 0;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const Unit* text, std::uint32_t count)
    : StringBase(Uninitialised(), count) {
    // The test lets a null text through when count is 0. Units of 0 within the count are copied
    // like any other.
    if (count != 0) std::char_traits<Unit>::copy(begin, text, count);
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::KeepOrFit(std::uint32_t need) {
    // Keeps a buffer that is large enough and at most twice the need, otherwise refits it to
    // exactly the need. With capacity 100, a need of 50 changes nothing and a need of 49
    // reallocates to 49. The 2ull makes the product 64 bits wide, so a large need cannot wrap.
    const std::uint32_t capacity = Capacity();
    if (need <= capacity && capacity <= 2ull * need) return;
    const std::uint32_t length = std::min(Length(), need);
    Unit* buffer;
    if (need < capacity) {
        // Shrinking: when the system refuses, the larger buffer serves on.
        buffer = static_cast<Unit*>(platform::Realloc(begin, BufferBytes<Unit>(need)));
        // This return, like the one at the top, leaves end and the terminator untouched, so
        // callers must set them or move them with the text themselves.
        if (buffer == nullptr) return;
    } else {
        buffer = static_cast<Unit*>(MemRealloc(begin, BufferBytes<Unit>(need)));
    }
    begin = buffer;
    end = buffer + length;
    capEnd = buffer + need;
    *end = 0;
}

template <class Unit, class Locale>
Unit* StringBase<Unit, Locale>::GrowForAppend(std::uint32_t count) {
    // Returns where the new units go. The caller must write them, advance end and put the
    // terminator back, since a moved buffer has none guaranteed at the new end.
    const std::uint32_t length = Length();
    // Subtracting cannot wrap, as the length never exceeds the capacity, whereas length + count
    // could.
    if (Capacity() - length >= count) return end;
    SafeInteger<std::uint32_t> need(length);
    // Stands outside the try block: when the length itself does not fit 32 bits there is no
    // smaller request to fall back on, and the exception goes to the caller.
    need.Add(count);
    // First attempt: room for twice the need, straight from the system.
    Unit* buffer = nullptr;
    std::uint32_t capacity = 0;
    // Ten units plus five give a need of 15 and a request for 30, so a run of short appends seldom
    // reallocates. Doubling may overflow although the need itself fits; that exception is
    // swallowed and handled like a refusal by the system.
    try {
        SafeInteger<std::uint32_t> doubled(need.Value());
        doubled.MulBy2();
        capacity = doubled.Value();
        buffer = static_cast<Unit*>(platform::Realloc(begin, BufferBytes<Unit>(capacity)));
    } catch (const exception::OutOfRange&) {
        buffer = nullptr;
    }
    // A refused realloc leaves the old block valid, so begin can be passed on again, this time for
    // the exact need.
    if (buffer == nullptr) {
        capacity = need.Value();
        buffer = static_cast<Unit*>(MemRealloc(begin, BufferBytes<Unit>(capacity)));
    }
    begin = buffer;
    end = buffer + length;
    capEnd = buffer + capacity;
    return end;
}

// ---- construction and assignment

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase() : StringBase(Uninitialised(), 0) {}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const Unit* text) : StringBase(text, Measure(text)) {}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const Unit* first, const Unit* last)
    : StringBase(first, NumericCast<std::uint32_t>(last - first)) {}

template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(std::uint32_t count, Unit unit)
    : StringBase(Uninitialised(), count) {
    std::char_traits<Unit>::assign(begin, count, unit);
}

// The copy is sized to the text; spare capacity of the source is not carried over.
template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const StringBase& other)
    : StringBase(other.begin, other.Length()) {}

// The two arguments may be evaluated in either order. With a start past the end the subtraction
// may wrap, but PartStart throws before the delegated constructor can use the result.
template <class Unit, class Locale>
StringBase<Unit, Locale>::StringBase(const StringBase& other, std::uint32_t start,
                                     std::uint32_t count)
    : StringBase(other.begin + detail::PartStart(start, other.Length()),
                 std::min(count, other.Length() - start)) {}

template <class Unit, class Locale>
StringBase<Unit, Locale>::~StringBase() {
    MemFree(begin);
    begin = nullptr;
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::AssignUnits(const Unit* text, std::uint32_t length) {
    if (Inside<Unit>(text, begin, capEnd)) {
        // The source is part of this buffer: bring it to the front before the buffer may move.
        std::char_traits<Unit>::move(begin, text, length);
        // Must come before KeepOrFit, which leaves end alone when the buffer stays as it is.
        end = begin + length;
        *end = 0;
        KeepOrFit(length);
        return;
    }
    KeepOrFit(length);
    if (length != 0) std::char_traits<Unit>::copy(begin, text, length);
    end = begin + length;
    *end = 0;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator=(const StringBase& other) {
    if (other.begin != begin) AssignUnits(other.begin, other.Length());
    return *this;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator=(const Unit* text) {
    if (text != begin) AssignUnits(text, Measure(text));
    return *this;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Assign(const Unit* text, std::uint32_t count) {
    // The new text is built completely before the old buffer goes, so text may point into this
    // string, and an exception leaves the string unchanged. The old buffer is freed with copy.
    StringBase copy(text, count);
    Swap(copy);
    return *this;
}

// Exchanges only the three pointers and allocates nothing; FileCopy's temporary file relies on
// this when it takes over its name.
template <class Unit, class Locale>
void StringBase<Unit, Locale>::Swap(StringBase& other) noexcept {
    std::swap(begin, other.begin);
    std::swap(end, other.end);
    std::swap(capEnd, other.capEnd);
}

// ---- appending

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Append(std::uint32_t count, Unit unit) {
    Unit* at = GrowForAppend(count);
    std::char_traits<Unit>::assign(at, count, unit);
    end = at + count;
    *end = 0;
    return *this;
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::AppendUnits(const Unit* text, std::uint32_t count) {
    // A source inside this buffer (this string itself, or a C string pointing into it) is read
    // at its offset after the growth, which may move the buffer; any other source is copied
    // straight in, without a temporary.
    const bool own = text != nullptr && Inside<Unit>(text, begin, capEnd);
    const std::size_t offset = own ? static_cast<std::size_t>(text - begin) : 0;
    Unit* at = GrowForAppend(count);
    if (own) text = begin + offset;
    // Source and destination do not overlap even for an own source, whose text stops at the old
    // end, where writing starts. Appending "abc" to itself copies from offset 0 to offset 3.
    if (count != 0) std::char_traits<Unit>::copy(at, text, count);
    end = at + count;
    *end = 0;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Append(const StringBase& other,
                                                           std::uint32_t start,
                                                           std::uint32_t count) {
    // Clamped against the length before any growth: other may be this string.
    const std::uint32_t length = other.Length();
    count = std::min(count, length - detail::PartStart(start, length));
    AppendUnits(other.begin + start, count);
    return *this;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Append(const Unit* text, std::uint32_t count) {
    // count is an upper limit here: the text stops at its first 0 unit, unlike in Assign, which
    // copies exactly count units. The limit is tested first, so text need not be terminated within
    // it. Null appends nothing.
    std::uint32_t length = 0;
    if (text != nullptr) {
        while (length < count && text[length] != 0) ++length;
    }
    AppendUnits(text, length);
    return *this;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator+=(const StringBase& other) {
    return Append(other, 0, npos);
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator+=(const Unit* text) {
    AppendUnits(text, Measure(text));
    return *this;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::operator+=(Unit unit) {
    return Append(1, unit);
}

template <class Unit, class Locale>
StringBase<Unit, Locale> StringBase<Unit, Locale>::Join(const Unit* a, std::uint32_t aLength,
                                                        const Unit* b, std::uint32_t bLength) {
    // The checked sum comes before the allocation, so both copies fit a buffer that is made once
    // at its exact size.
    SafeInteger<std::uint32_t> length(aLength);
    length.Add(bLength);
    StringBase joined(Uninitialised(), length.Value());
    if (aLength != 0) std::char_traits<Unit>::copy(joined.begin, a, aLength);
    if (bLength != 0) std::char_traits<Unit>::copy(joined.begin + aLength, b, bLength);
    return joined;
}

// ---- cutting and changing

template <class Unit, class Locale>
StringBase<Unit, Locale> StringBase<Unit, Locale>::Substring(std::uint32_t start,
                                                             std::uint32_t count) const {
    const std::uint32_t length = Length();
    // Called only for its exception; the value is not needed.
    detail::PartStart(start, length);
    std::uint32_t stop = length;
    if (count != npos) {
        // With length 5, start 2 and count 10 the sum is 12 and stop becomes 5, giving three
        // units. A sum beyond 32 bits throws instead of being clamped, so npos has to be kept out
        // of the addition.
        SafeInteger<std::uint32_t> sum(start);
        sum.Add(count);
        stop = std::min(sum.Value(), length);
    }
    return StringBase(begin + start, stop - start);
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Erase(std::uint32_t start, std::uint32_t count) {
    const std::uint32_t length = Length();
    if (start > length) ThrowStringOffset1215();
    count = std::min(count, length - start);
    // The extra unit is the terminator. Erasing two units at 1 from "abcdef" moves the four units
    // "def" and terminator down to index 1, leaving "adef".
    std::char_traits<Unit>::move(begin + start, begin + start + count, length - start - count + 1);
    end -= count;
    // May move the buffer, so pointers into the text do not outlive an Erase.
    KeepOrFit(length - count);
    return *this;
}

template <class Unit, class Locale>
Unit* StringBase<Unit, Locale>::Erase(Unit* first, Unit* last) {
    // Kept as an offset because the erase below may move the buffer, and first would then be
    // stale.
    const std::uint32_t at = NumericCast<std::uint32_t>(first - begin);
    Erase(at, NumericCast<std::uint32_t>(last - first));
    return begin + at;
}

template <class Unit, class Locale>
StringBase<Unit, Locale>& StringBase<Unit, Locale>::Replace(std::uint32_t start,
                                                            std::uint32_t count,
                                                            const StringBase& with,
                                                            std::uint32_t withStart,
                                                            std::uint32_t withCount) {
    const std::uint32_t length = Length();
    const std::uint32_t withLength = with.Length();
    if (start > length || withStart > withLength) ThrowStringOffset1247();
    count = std::min(count, length - start);
    withCount = std::min(withCount, withLength - withStart);
    // Both counts are clamped by now, so length - count cannot wrap and is the number of units
    // that stay.
    if (detail::ReplaceResultTooLarge(length - count, withCount)) ThrowResultTooLarge1253();
    if (&with == this) {
        // The text moves and the buffer may too: take the part out first.
        const StringBase part(begin + withStart, withCount);
        ReplaceUnits(start, count, part.begin, withCount);
    } else {
        ReplaceUnits(start, count, with.begin + withStart, withCount);
    }
    return *this;
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::ReplaceUnits(std::uint32_t start, std::uint32_t count,
                                            const Unit* with, std::uint32_t withCount) {
    // Expects start and count already clamped to the text, and a source outside this buffer,
    // because the moves below would overwrite it.
    const std::uint32_t length = Length();
    const std::uint32_t newLength = length - count + withCount;
    const std::uint32_t tail = length - start - count + 1;  // with the terminator
    // Growing makes room before the tail moves up; shrinking moves the tail down first, since
    // KeepOrFit would otherwise cut it off. Replacing two units at 1 of "abcdef" by four gives a
    // new length of 8, and the tail of 4 units moves from 3 to 5. Equal counts leave the tail and
    // the buffer alone.
    if (withCount > count) {
        KeepOrFit(newLength);
        std::char_traits<Unit>::move(begin + start + withCount, begin + start + count, tail);
    } else if (withCount < count) {
        std::char_traits<Unit>::move(begin + start + withCount, begin + start + count, tail);
        end = begin + newLength;
        KeepOrFit(newLength);
    }
    if (withCount != 0) std::char_traits<Unit>::copy(begin + start, with, withCount);
    // No terminator is written here: it travelled with the tail or never moved.
    end = begin + newLength;
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::Resize(std::uint32_t length, Unit unit) {
    const std::uint32_t current = Length();
    if (length < current) {
        Erase(length, npos);
    } else if (length > current) {
        // Goes through Append, so growing may leave spare capacity, while cutting through Erase
        // may give memory back.
        Append(length - current, unit);
    }
}

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::Copy(Unit* destination, std::uint32_t count,
                                             std::uint32_t start) const {
    const std::uint32_t length = Length();
    if (start > length) ThrowStringOffset1043();
    count = std::min(count, length - start);
    // The destination may lie in this string's own buffer.
    if (count != 0) std::char_traits<Unit>::move(destination, begin + start, count);
    // The units copied, which may be fewer than asked for; no terminator is added to the
    // destination.
    return count;
}

// The member definitions live in this source file, so other files can link only against the
// combinations instantiated here; a new unit or locale needs its own line.
template class StringBase<char16_t, LocaleAnsi>;
template class StringBase<char, LocaleAnsi>;
template class StringBase<char, LocaleUsAscii>;

}  // namespace oq::rgo
