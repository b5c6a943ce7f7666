#include "codec/value_list_reader.h"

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
    return unit <= u' ' && ((kTokenEnds >> unit) & 1) != 0;
}

}  // namespace

ValueListReader::ValueListReader(const char16_t* text, const std::uint32_t& type,
                                 const char16_t* pattern)
    : begin(text != nullptr ? text : u""), cursor(begin), type(type) {
    if (pattern != nullptr) {
        timeFormat.Reset(oq::util::conv::TimeFormatCreate(oq::rgo::String(pattern)));
        if (!timeFormat) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    }
    numberFormat.Reset(oq::util::conv::NumericFormatCreate());
    if (!numberFormat) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    Reset(nullptr, 0);
}

void ValueListReader::Reset(const char16_t* text, const std::uint32_t& newType) {
    if (text != nullptr) begin = text;
    cursor = begin;
    if (newType != 0) type = newType;
    BlanksSkip();
    if (type != 9) return;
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

void ValueListReader::TokenCopy(oq::rgo::String& out) {
    const char16_t* start = cursor;
    while (!EndsToken(*cursor)) ++cursor;
    out.Append(start, static_cast<std::uint32_t>(cursor - start));
}

void ValueListReader::TokenGet(oq::rgo::String& out) {
    out.EmptyKeepBuffer();
    TokenCopy(out);
}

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
    for (; n != 0; --n) {
        if (*cursor == 0) return false;
        TokenRestSkip();
    }
    return true;
}

std::uint32_t ValueListReader::Count() {
    const char16_t* const start = cursor;
    std::uint32_t count = 0;
    if (type == 9) {
        std::int32_t id = 0;
        while (ReferenceStep(id)) ++count;
        cursor = start;
        return count;
    }
    // A value starts wherever a unit that is not a blank follows a blank (or the cursor).
    bool afterBlank = true;
    for (const char16_t* at = start;; ++at) {
        const char16_t unit = *at;
        if (unit == 0) break;
        const bool blank = IsBlank(unit);
        count += static_cast<std::uint32_t>(afterBlank & !blank);
        afterBlank = blank;
    }
    return count;
}

std::int32_t ValueListReader::Int32Next() {
    const char16_t* end = cursor;
    const std::int32_t value = numberFormat->Int32Parse(cursor, end);
    cursor = end;
    TokenRestSkip();
    return value;
}

bool ValueListReader::ValueRead(std::uint8_t& value) {
    if (*cursor == 0) return false;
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
    const char16_t* end = cursor;
    value = static_cast<std::uint32_t>(numberFormat->UInt32Parse(cursor, end));
    cursor = end;
    TokenRestSkip();
    return true;
}

bool ValueListReader::ValueRead(std::int64_t& value) {
    if (*cursor == 0) return false;
    const char16_t* end = cursor;
    value = numberFormat->Int64Parse(cursor, end);
    cursor = end;
    TokenRestSkip();
    return true;
}

bool ValueListReader::ValueRead(std::uint64_t& value) {
    if (*cursor == 0) return false;
    const char16_t* end = cursor;
    value = numberFormat->UInt64Parse(cursor, end);
    cursor = end;
    TokenRestSkip();
    return true;
}

bool ValueListReader::ValueRead(double& value) {
    if (*cursor == 0) return false;
    const char16_t* end = cursor;
    value = numberFormat->Float64Parse(cursor, end);
    cursor = end;
    TokenRestSkip();
    return true;
}

bool ValueListReader::ValueRead(float& value) {
    double wide = 0;
    if (!ValueRead(wide)) return false;
    value = static_cast<float>(wide);
    return true;
}

bool ValueListReader::ValueRead(oq::rgo::Timestamp& value) {
    if (type != 7) ErrorCodeThrow(DataCache::cErrWrongType);
    if (*cursor == 0) return false;
    if (timeFormat) {
        const char16_t* end = cursor;
        while (!EndsToken(*end)) ++end;
        oq::util::conv::TimeRecord record{};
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
    for (; n != 0; --n) {
        if (type == 9) {
            if (!ReferenceTokenCopy(out)) ErrorCodeThrow(DataCache::cErrOutOfRange);
        } else {
            if (*cursor == 0) ErrorCodeThrow(DataCache::cErrOutOfRange);
            TokenCopy(out);
            BlanksSkip();
        }
        out += u' ';
    }
}

void ValueListReader::SuffixCopy(oq::rgo::String& out) {
    if (type != 9) {
        if (*cursor == 0) return;
        const char16_t* end = cursor;
        while (*end != 0) ++end;
        out += u' ';
        out.Append(cursor, static_cast<std::uint32_t>(end - cursor));
        cursor = end;
        return;
    }
    if (*cursor == u')') return;
    if (*cursor == 0) ErrorCodeThrow(DataCache::cErrBadInstanceId);
    while (*cursor != u')' && *cursor != 0) {
        out += u' ';
        ReferenceTokenCopy(out);
    }
}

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
    oq::rgo::String cut(begin, static_cast<std::uint32_t>(cursor - begin));
    cut += u')';
    out.Swap(cut);
    return true;
}

}  // namespace QRV
