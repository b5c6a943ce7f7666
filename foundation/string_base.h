// The string of the library: one NUL-terminated buffer from the task allocator, u32 lengths.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/string_fwd.h"
#include "foundation/text_compare.h"

namespace oq::rgo {

namespace detail {
// Whether a replacement that keeps `kept` units and inserts `inserted` would reach 0xFFFFFFFF
// units (Replace then throws BoundExceeded2).
bool ReplaceResultTooLarge(std::uint32_t kept, std::uint32_t inserted) noexcept;
// The start of a part of a string of `length` units: past the end throws OutOfRange2 "String
// offset out of range" at (StringBase, 627).
std::uint32_t PartStart(std::uint32_t start, std::uint32_t length);
}  // namespace detail

// Wide strings hold UTF-16 units (char16_t); narrow ones hold bytes in the code page named by
// Locale::name. A live string always owns a buffer: begin is never null and *end is 0.
//
// Buffers follow three rules. Exact (constructors, copies, Assign, +, other-width forms): length
// + 1 units. Keep-or-fit (= of the same width, Erase, Replace, Unflatten): the buffer stays while
// need <= capacity <= 2 * need, else it becomes exactly need + 1 units (a shrink the system
// refuses keeps the larger buffer). Append growth (Append,
// +=, growing Resize): 2 * need, falling back to exactly need + 1 units.
template <class Unit, class Locale>
class StringBase {
    static_assert(std::is_same_v<Unit, char16_t> || std::is_same_v<Unit, char>);

public:
    using UnitType = Unit;
    static constexpr bool kWide = std::is_same_v<Unit, char16_t>;
    // The unit of the other width, and the string of the other width it converts from.
    using OtherUnit = std::conditional_t<kWide, char, char16_t>;
    using Other = std::conditional_t<kWide, StringBase<char, Locale>, StringBase<char16_t>>;

    // Not found, and "to the end" for counts.
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // Construction. A null C string acts as an empty one.
    StringBase();
    StringBase(const Unit* text);
    StringBase(const Unit* text, std::uint32_t count);
    StringBase(const Unit* first, const Unit* last);
    StringBase(std::uint32_t count, Unit unit);
    StringBase(const StringBase& other);
    StringBase(const StringBase& other, std::uint32_t start, std::uint32_t count = npos);
    // From the other width, converted in the code page of Locale::name.
    explicit StringBase(const OtherUnit* text);
    explicit StringBase(const Other& other);
    StringBase(const OtherUnit* first, const OtherUnit* last);
    StringBase(const OtherUnit* text, std::uint32_t count);
    ~StringBase();

    StringBase& operator=(const StringBase& other);
    StringBase& operator=(const Unit* text);
    StringBase& operator=(const OtherUnit* text);
    StringBase& Assign(const Unit* text, std::uint32_t count);
    void Swap(StringBase& other) noexcept;

    // Access.
    const Unit* CStr() const noexcept { return begin; }
    Unit* Begin() noexcept { return begin; }
    const Unit* Begin() const noexcept { return begin; }
    Unit* End() noexcept { return end; }
    const Unit* End() const noexcept { return end; }
    Unit* operator[](std::uint32_t index) noexcept { return begin + index; }
    const Unit* operator[](std::uint32_t index) const noexcept { return begin + index; }
    std::uint32_t Length() const noexcept { return static_cast<std::uint32_t>(end - begin); }
    std::uint32_t Size() const noexcept { return Length(); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(capEnd - begin); }
    bool IsEmpty() const noexcept { return end == begin; }

    // Appending. `other` may be this string, and a C string may point into its buffer.
    StringBase& Append(std::uint32_t count, Unit unit);
    StringBase& Append(const StringBase& other, std::uint32_t start, std::uint32_t count);
    StringBase& Append(const Unit* text, std::uint32_t count);
    StringBase& operator+=(const StringBase& other);
    StringBase& operator+=(const Unit* text);
    StringBase& operator+=(Unit unit);

    friend StringBase operator+(const StringBase& a, const StringBase& b) {
        return Join(a.begin, a.Length(), b.begin, b.Length());
    }
    friend StringBase operator+(const StringBase& a, const Unit* b)
        requires kWide
    {
        return a + StringBase(b);
    }
    friend StringBase operator+(const Unit* a, const StringBase& b)
        requires kWide
    {
        return StringBase(a) + b;
    }

    // Searching: indices, npos when nothing is found; start = npos searches backward from the end.
    std::uint32_t Find(const StringBase& text, std::uint32_t start = 0) const;
    std::uint32_t Find(Unit unit, std::uint32_t start = 0) const;
    std::uint32_t FindFirstOf(const StringBase& set, std::uint32_t start = 0) const;
    std::uint32_t FindFirstNotOf(const StringBase& set, std::uint32_t start = 0) const;
    std::uint32_t FindLastOf(const StringBase& set, std::uint32_t start = npos) const;
    std::uint32_t FindLastNotOf(const StringBase& set, std::uint32_t start = npos) const;
    std::uint32_t FindLastOf(Unit unit, std::uint32_t start = npos) const;
    std::uint32_t FindLastNotOf(Unit unit, std::uint32_t start = npos) const;
    std::uint32_t ReverseFind(Unit unit, std::uint32_t start = npos) const;
    std::uint32_t ReverseFind(const StringBase& text, std::uint32_t start = npos) const;

    // Cutting and changing.
    StringBase Substring(std::uint32_t start, std::uint32_t count = npos) const;
    StringBase& Erase(std::uint32_t start, std::uint32_t count = npos);
    Unit* Erase(Unit* first, Unit* last);
    StringBase& Replace(std::uint32_t start, std::uint32_t count, const StringBase& with,
                        std::uint32_t withStart = 0, std::uint32_t withCount = npos);
    void Resize(std::uint32_t length, Unit unit = 0);
    // Length 0, keeping the buffer for the text that follows (no keep-or-fit).
    void EmptyKeepBuffer() noexcept {
        end = begin;
        *end = 0;
    }
    // Copies up to count units from start to destination (no terminator); returns the count.
    std::uint32_t Copy(Unit* destination, std::uint32_t count, std::uint32_t start = 0) const;

    // Comparing. Compare is ordinal; the no-case forms use the user's locale (-1, 0 or 1).
    int Compare(const Unit* text) const
        requires kWide;
    int Compare(const StringBase& other) const
        requires kWide;
    int CompareNoCase(const Unit* text) const
        requires kWide;
    int CompareNoCase(const StringBase& other) const
        requires kWide;
    // The part (start, count) against the C string text, or exactly textCount units of it.
    int CompareNoCase(std::uint32_t start, std::uint32_t count, const Unit* text,
                      std::uint32_t textCount = npos) const;
    bool LessNoCase(const StringBase& other) const;
    bool LessNoCase(const Unit* text) const;
    bool EqualNoCase(const StringBase& other) const;
    bool EqualNoCase(const Unit* text) const;
    bool NotEqualNoCase(const StringBase& other) const;
    bool NotEqualNoCase(const Unit* text) const;
    bool GreaterNoCase(const StringBase& other) const;
    bool GreaterNoCase(const Unit* text) const;

    // The serialised record. Wide: u32 N, then N bytes of UTF-8. Narrow: u32 N = length + 1,
    // the text and a 0 byte. Flatten throws BufferOverflow and Unflatten DeserializationError
    // when the record does not fit; the cursor then stays where it was.
    std::uint32_t FlattenedSize() const;
    void Flatten(std::uint8_t*& cursor, const std::uint8_t* limit) const;
    void Unflatten(const std::uint8_t*& cursor, const std::uint8_t* limit);

private:
    // The buffer rules; see above. The exact rule is the constructor below: a buffer of
    // length + 1 units, terminated at length, the text left to the caller.
    struct Uninitialised {};
    StringBase(Uninitialised, std::uint32_t length);
    void KeepOrFit(std::uint32_t need);
    Unit* GrowForAppend(std::uint32_t count);

    template <class From>
    void InitConverted(const From* first, const From* last);
    void AssignUnits(const Unit* text, std::uint32_t length);
    void AppendUnits(const Unit* text, std::uint32_t count);
    void ReplaceUnits(std::uint32_t start, std::uint32_t count, const Unit* with,
                      std::uint32_t withCount);
    static StringBase Join(const Unit* a, std::uint32_t aLength, const Unit* b,
                           std::uint32_t bLength);
    std::uint32_t FindFirst(const Unit* set, const Unit* setEnd, std::uint32_t start,
                            bool inSet) const;
    std::uint32_t FindLast(const Unit* set, const Unit* setEnd, std::uint32_t start,
                           bool inSet) const;
    int NoCase(const StringBase& other) const;
    int NoCase(const Unit* text) const;

    Unit* begin = nullptr;
    Unit* end = nullptr;
    Unit* capEnd = nullptr;
};

// The order of maps and sets keyed by exact text (ordinal, unit by unit).
struct LessOrdinal {
    template <class S>
    bool operator()(const S& a, const S& b) const {
        return CompareOrdinal(a.Begin(), a.End(), b.Begin(), b.End()) < 0;
    }
};

extern template class StringBase<char16_t, LocaleAnsi>;
extern template class StringBase<char, LocaleAnsi>;
extern template class StringBase<char, LocaleUsAscii>;

}  // namespace oq::rgo
