/*
 * Walks a stored value text in place with one cursor, turning tokens into values or copying
 * stretches of the text into strings. The constructor and Reset put the cursor on the first value;
 * a successful read or skip passes one value and the blanks after it, so the next call starts on a
 * value, the NUL or, for type 9, the closing parenthesis. Type 9 goes through ReferenceStep and
 * ReferenceTokenCopy, the other types through scans that stop at a blank or NUL. SplitAround and
 * Truncate chain these walks and rely on where each leaves the cursor.
 */
#include "codec/value_list_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/value_text.h"
#include "foundation/time_text.h"
#include "host/error_code_throw.h"

namespace QRV {

namespace {

using DataCache::ErrorCodeThrow;

constexpr char16_t kListOpening[] = u"#xpointer(";
constexpr std::uint32_t kListOpeningLength = 10;

// Bit c set for the units that end a token: NUL, TAB, LF, CR and space.
constexpr std::uint64_t kTokenEnds =
    (1ull << 0) | (1ull << '\t') | (1ull << '\n') | (1ull << '\r') | (1ull << ' ');

inline bool EndsToken(char16_t unit) noexcept {
    // The comparison also bounds the shift: a unit of 64 or more would make it undefined.
    return unit <= u' ' && ((kTokenEnds >> unit) & 1) != 0;
}

}  // namespace

ValueListReader::ValueListReader(const char16_t* text, const std::uint32_t& type,
                                 const char16_t* pattern, std::uint32_t length)
    : begin(text != nullptr ? text : u""),
      cursor(begin),
      end(text != nullptr && length != kLengthUnknown ? text + length : nullptr),
      type(type) {
    if (pattern != nullptr) {
        timeFormat.Reset(oq::util::conv::TimeFormatCreate(oq::rgo::String(pattern)));
        if (!timeFormat) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    }
    // The numbers are read by the format's token conversions in their free form (no setting
    // of a format changes them), which skips a call through the format per value.
    numberFormat.Reset(oq::util::conv::NumericFormatCreate());
    if (!numberFormat) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    // Null and 0 keep the text, its end and the type set above, so this only passes the leading
    // blanks and the list opening.
    Reset(nullptr, 0);
}

void ValueListReader::Reset(const char16_t* text, const std::uint32_t& newType) {
    if (text != nullptr) {
        begin = text;
        // The old end belongs to the former text. Without one, the block loops stay off and
        // SuffixCopy looks for the NUL itself.
        end = nullptr;
    }
    cursor = begin;
    if (newType != 0) type = newType;
    BlanksSkip();
    if (type != 9) return;
    // A text shorter than the opening fails at its NUL, so the unit tested after the loop still
    // lies within the text. "#xpointer()" passes and leaves the cursor on ")", which is an empty
    // list.
    for (std::uint32_t i = 0; i < kListOpeningLength; ++i) {
        if (cursor[i] != kListOpening[i]) ErrorCodeThrow(DataCache::cErrWrongType);
    }
    if (cursor[kListOpeningLength] == 0) ErrorCodeThrow(DataCache::cErrWrongType);
    cursor += kListOpeningLength;
    BlanksSkip();
}

void ValueListReader::BlanksSkip() noexcept {
    while (IsBlank(*cursor)) ++cursor;
}

void ValueListReader::TokenRestSkip() noexcept {
    while (!EndsToken(*cursor)) ++cursor;
    BlanksSkip();
}

bool ValueListReader::TokenSkip() noexcept {
    if (*cursor == 0) return false;
    TokenRestSkip();
    return true;
}

// Stops right behind the token, with the blanks not passed: a second call without BlanksSkip
// between them appends nothing.
void ValueListReader::TokenCopy(oq::rgo::String& out) {
    const char16_t* start = cursor;
    while (!EndsToken(*cursor)) ++cursor;
    out.Append(start, static_cast<std::uint32_t>(cursor - start));
}

void ValueListReader::TokenGet(oq::rgo::String& out) {
    out.EmptyKeepBuffer();
    TokenCopy(out);
}

// For id("kor12") the cursor passes "id(", the quote, the text up to the next quote, then ")" and
// the blanks around it. A false return does not put the cursor back, and id counts only on true,
// since it is set before the closing units are checked.
bool ValueListReader::ReferenceStep(std::int32_t& id) {
    if (cursor[0] != u'i') return false;  // the end, ")" or any other unit
    if (cursor[1] != u'd') {
        cursor += 1;
        return false;
    }
    if (cursor[2] != u'(') {
        cursor += 2;
        return false;
    }
    cursor += 3;
    if (*cursor != u'"' && *cursor != u'\'') return false;
    ++cursor;
    id = InstanceIdParse(cursor);
    // Either quote character closes the id, whichever one opened it. The NUL test keeps the scan
    // within the text.
    while (*cursor != u'"' && *cursor != u'\'') {
        if (*cursor == 0) return false;
        ++cursor;
    }
    ++cursor;
    BlanksSkip();
    if (*cursor != u')') return false;
    ++cursor;
    BlanksSkip();
    return true;
}

// The id is dropped, but a reference is still parsed, so one without "kor" throws here as it does
// in a read.
bool ValueListReader::SkipOne() {
    std::int32_t id = 0;
    return type == 9 ? ReferenceStep(id) : TokenSkip();
}

bool ValueListReader::Skip(std::uint32_t n) {
    if (type == 9) {
        std::int32_t id = 0;
        for (; n != 0; --n) {
            if (!ReferenceStep(id)) return false;
        }
        return true;
    }
#if defined(__SSE2__)
    // The blocks need the end of the text, as a load of eight units must not pass it. Without it,
    // or for up to eight values, the loop at the bottom does all the work.
    if (end != nullptr && n > 8) {
        // Whole blocks of eight units while the next value to stand at lies beyond them; the
        // cursor stands after blanks, so the count of value starts tells the values passed.
        const __m128i space = _mm_set1_epi16(u' ');
        const __m128i tab = _mm_set1_epi16(u'\t');
        const __m128i lf = _mm_set1_epi16(u'\n');
        const __m128i cr = _mm_set1_epi16(u'\r');
        const __m128i zero = _mm_setzero_si128();
        std::uint32_t started = 0;
        std::uint32_t afterBlank = 1;
        const char16_t* at = cursor;
        for (; end - at >= 8; at += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0) break;
            const __m128i blanks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(units, space), _mm_cmpeq_epi16(units, tab)),
                _mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
            // The byte mask has two equal bits per unit; 0x5555 keeps the lower one, so unit i is
            // bit 2i. For "12 7  45" blank is 0x510 and before is 0x1441, which leaves bits 0, 6
            // and 12: three starts, at units 0, 3 and 6.
            const auto blank = static_cast<std::uint32_t>(_mm_movemask_epi8(blanks)) & 0x5555u;
            const std::uint32_t before = ((blank << 2) | afterBlank) & 0x5555u;
            const auto starts =
                static_cast<std::uint32_t>(__builtin_popcount(~blank & before & 0x5555u));
            // This block holds the start of the value to stop at, so it is left to the loop below.
            // It also keeps started from exceeding n, so the subtraction further down cannot wrap.
            if (started + starts > n) break;
            started += starts;
            afterBlank = (blank >> 14) & 1u;
        }
        // In the middle of the last value started, or at the blanks after it.
        cursor = at;
        // The value cut by the block edge is already in started; its tail must be passed here or
        // the loop below would count it again.
        if (afterBlank == 0) {
            while (!EndsToken(*cursor)) ++cursor;
        }
        BlanksSkip();
        n -= started;
    }
#endif
    for (; n != 0; --n) {
        if (*cursor == 0) return false;
        TokenRestSkip();
    }
    return true;
}

// References are counted by really stepping over them, so the cursor is put back afterwards; the
// count ends at the first token that is not a whole reference.
std::uint32_t ValueListReader::Count() {
    const char16_t* const start = cursor;
    std::uint32_t count = 0;
    if (type == 9) {
        std::int32_t id = 0;
        while (ReferenceStep(id)) ++count;
        cursor = start;
        return count;
    }
    return TokenCount();
}

std::uint32_t ValueListReader::TokenCount() const noexcept {
    // A value starts wherever a unit that is not a blank follows a blank (or the cursor).
    std::uint32_t count = 0;
    // Starting as if after a blank makes a value right at the cursor count.
    std::uint32_t afterBlank = 1;
    const char16_t* at = cursor;
#if defined(__SSE2__)
    if (end != nullptr) {
        // Eight units per step: bit 2i of the masks stands for unit i.
        const __m128i space = _mm_set1_epi16(u' ');
        const __m128i tab = _mm_set1_epi16(u'\t');
        const __m128i lf = _mm_set1_epi16(u'\n');
        const __m128i cr = _mm_set1_epi16(u'\r');
        const __m128i zero = _mm_setzero_si128();
        for (; end - at >= 8; at += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0) break;
            const __m128i blanks = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi16(units, space), _mm_cmpeq_epi16(units, tab)),
                _mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
            const auto blank = static_cast<std::uint32_t>(_mm_movemask_epi8(blanks)) & 0x5555u;
            const std::uint32_t before = ((blank << 2) | afterBlank) & 0x5555u;
            count += static_cast<std::uint32_t>(__builtin_popcount(~blank & before & 0x5555u));
            // Carries whether the last unit was a blank into the next block, so a value that spans
            // two blocks counts once.
            afterBlank = (blank >> 14) & 1u;
        }
    }
#endif
    // Takes the units the blocks left over, or the whole text when its length is not known, and
    // goes on with the carried state.
    for (;; ++at) {
        const char16_t unit = *at;
        if (unit == 0) break;
        const std::uint32_t blank = IsBlank(unit) ? 1u : 0u;
        count += afterBlank & (blank ^ 1u);
        afterBlank = blank;
    }
    return count;
}

template <auto Parse>
auto ValueListReader::TokenNext() {
    // Hides the member of the same name: here it is the place where Parse stopped. Whatever is
    // left of the token is then passed, so the next read begins on the next value.
    const char16_t* end = cursor;
    const auto value = Parse(cursor, end);
    cursor = end;
    TokenRestSkip();
    return value;
}

std::int32_t ValueListReader::Int32Next() {
    return TokenNext<&oq::util::conv::Int32TokenParse>();
}

bool ValueListReader::ValueRead(std::uint8_t& value) {
    if (*cursor == 0) return false;
    // Only the low bits are kept: 300 becomes 44 and -1 becomes 255. The other narrow integer
    // reads work alike.
    value = static_cast<std::uint8_t>(Int32Next());
    return true;
}

bool ValueListReader::ValueRead(std::int8_t& value) {
    if (*cursor == 0) return false;
    value = static_cast<std::int8_t>(Int32Next());
    return true;
}

bool ValueListReader::ValueRead(std::int16_t& value) {
    if (*cursor == 0) return false;
    value = static_cast<std::int16_t>(Int32Next());
    return true;
}

bool ValueListReader::ValueRead(std::uint16_t& value) {
    if (*cursor == 0) return false;
    value = static_cast<std::uint16_t>(Int32Next());
    return true;
}

bool ValueListReader::ValueRead(std::int32_t& value) {
    if (*cursor == 0) return false;
    value = Int32Next();
    return true;
}

bool ValueListReader::ValueRead(std::uint32_t& value) {
    if (*cursor == 0) return false;
    // Goes through 64 bits so that values above 2147483647, such as 4294967295, arrive whole; -1
    // wraps to 4294967295.
    value = static_cast<std::uint32_t>(TokenNext<&oq::util::conv::Int64TokenParse>());
    return true;
}

bool ValueListReader::ValueRead(std::int64_t& value) {
    if (*cursor == 0) return false;
    value = TokenNext<&oq::util::conv::Int64TokenParse>();
    return true;
}

bool ValueListReader::ValueRead(std::uint64_t& value) {
    if (*cursor == 0) return false;
    value = TokenNext<&oq::util::conv::UInt64TokenParse>();
    return true;
}

bool ValueListReader::ValueRead(double& value) {
    if (*cursor == 0) return false;
    value = TokenNext<&oq::util::conv::Float64TokenParse>();
    return true;
}

bool ValueListReader::ValueRead(float& value) {
    double wide = 0;
    if (!ValueRead(wide)) return false;
    value = static_cast<float>(wide);
    return true;
}

bool ValueListReader::ValueRead(oq::rgo::Timestamp& value) {
    // Checked before the end of the list, so a wrong type throws even when no value is left.
    if (type != 7) ErrorCodeThrow(DataCache::cErrWrongType);
    if (*cursor == 0) return false;
    if (timeFormat) {
        const char16_t* end = cursor;
        while (!EndsToken(*end)) ++end;
        oq::util::conv::TimeRecord record{};
        // The format is given a copy of this one token, up to the first blank; the cursor itself
        // moves only in TokenRestSkip.
        timeFormat->Parse(record, oq::rgo::String(cursor, end));
        value.Set(record.year, record.month, record.day, record.hour, record.minute, record.second,
                  record.fraction);
    } else {
        oq::util::conv::TimeParseDefault(cursor, value);
    }
    TokenRestSkip();
    return true;
}

bool ValueListReader::ReferenceNext(std::int32_t& id) {
    if (type != 9) ErrorCodeThrow(DataCache::cErrWrongType);
    return ReferenceStep(id);
}

// The token is copied up to its ")" without parsing the id. The cursor moves only once the whole
// token is found, so a throw leaves it at the token's start.
bool ValueListReader::ReferenceTokenCopy(oq::rgo::String& out) {
    if (type != 9) ErrorCodeThrow(DataCache::cErrWrongType);
    if (*cursor == 0 || *cursor == u')') return false;
    if (cursor[0] != u'i' || cursor[1] != u'd' || cursor[2] != u'(') {
        ErrorCodeThrow(DataCache::cErrInvalidKey);
    }
    const char16_t* end = cursor + 3;
    while (*end != u')') {
        if (*end == 0) ErrorCodeThrow(DataCache::cErrBadInstanceId);
        ++end;
    }
    ++end;
    out.Append(cursor, static_cast<std::uint32_t>(end - cursor));
    cursor = end;
    BlanksSkip();
    return true;
}

void ValueListReader::PrefixCopy(std::uint32_t n, oq::rgo::String& out) {
    if (n == 0) return;
    if (*cursor == 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
    if (type == 9) {
        for (; n != 0; --n) {
            if (!ReferenceTokenCopy(out)) ErrorCodeThrow(DataCache::cErrOutOfRange);
            out += u' ';
        }
        return;
    }
    // Each token and one blank: where the text already has exactly that, it is copied in runs.
    const char16_t* run = cursor;
    // For "1 2  3" and n = 3 the run "1 2" is appended at the double blank, then a blank, then "3"
    // and a blank, giving "1 2 3 ".
    for (; n != 0; --n) {
        if (*cursor == 0) {
            // The values found so far are still appended before the throw.
            out.Append(run, static_cast<std::uint32_t>(cursor - run));
            ErrorCodeThrow(DataCache::cErrOutOfRange);
        }
        while (!EndsToken(*cursor)) ++cursor;
        if (cursor[0] == u' ' && !IsBlank(cursor[1])) {
            ++cursor;
            continue;
        }
        out.Append(run, static_cast<std::uint32_t>(cursor - run));
        out += u' ';
        BlanksSkip();
        run = cursor;
    }
    out.Append(run, static_cast<std::uint32_t>(cursor - run));
}

void ValueListReader::SuffixCopy(oq::rgo::String& out) {
    if (type != 9) {
        if (*cursor == 0) return;
        const char16_t* last = end;
        if (last == nullptr) {
            last = cursor;
            while (*last != 0) ++last;
        }
        // PrefixCopy ends with a blank and this starts with one, so new values can be put between
        // the two texts without separators of their own at the edges.
        out += u' ';
        out.Append(cursor, static_cast<std::uint32_t>(last - cursor));
        cursor = last;
        return;
    }
    if (*cursor == u')') return;
    if (*cursor == 0) ErrorCodeThrow(DataCache::cErrBadInstanceId);
    while (*cursor != u')' && *cursor != 0) {
        out += u' ';
        ReferenceTokenCopy(out);
    }
}

// For "1 2 3 4 5" with start 1 and count 2, prefix gets "1 " and suffix " 4 5". PrefixCopy has to
// run first, as it leaves the cursor on the first value to pass over.
void ValueListReader::SplitAround(std::uint32_t start, oq::rgo::String& prefix, std::uint32_t count,
                                  oq::rgo::String& suffix) {
    PrefixCopy(start, prefix);
    if (Skip(count)) SuffixCopy(suffix);
}

bool ValueListReader::Truncate(std::uint32_t n, oq::rgo::String& out) {
    Reset(nullptr, 0);
    if (!Skip(n)) return false;
    if (type != 9) {
        out.Assign(begin, static_cast<std::uint32_t>(cursor - begin));
        return true;
    }
    if (*cursor == 0) ErrorCodeThrow(DataCache::cErrWrongType);
    // Built apart and swapped in at the end, so out keeps its text if building the cut throws.
    // Cutting after one of two references gives #xpointer(id("kor1") ).
    oq::rgo::String cut(begin, static_cast<std::uint32_t>(cursor - begin));
    cut += u')';
    out.Swap(cut);
    return true;
}

}  // namespace QRV
