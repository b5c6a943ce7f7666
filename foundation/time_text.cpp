#include "foundation/time_text.h"

#include <cstdint>

#include "foundation/float_text.h"
#include "foundation/host_error_code.h"
#include "foundation/integer_text.h"
#include "foundation/number_text.h"
#include "foundation/string_base.h"
#include "foundation/vector.h"

namespace oq::util::conv {

namespace {

constexpr std::int64_t kYearLimit = 9999;
// Characters of "YYYY-MM-DDThh:mm:ss" (the sign not counted).
constexpr std::uint32_t kFieldsLength = 19;
// Places of the fraction text.
constexpr std::int32_t kFractionPlaces = 21;

// Writes the decimal value padded on the left with '0' to `width` units; returns the end.
char16_t* PutPadded(char16_t* cursor, std::uint32_t value, std::uint32_t width) noexcept {
    char16_t digits[kIntegerTextMax];
    const std::uint32_t count = UInt64ToText(value, digits);
    for (std::uint32_t i = count; i < width; ++i) *cursor++ = u'0';
    for (std::uint32_t i = 0; i < count; ++i) *cursor++ = digits[i];
    return cursor;
}

// Writes ".digits" of a fraction in (0, 1) with the trailing zeros removed; nothing when no
// digit is left. Returns the end.
char16_t* PutFraction(char16_t* cursor, double fraction) noexcept {
    char16_t text[kFloatTextMax];
    std::uint32_t length = FloatWriteFixed(fraction, kFractionPlaces, text, kFloatTextMax);
    if (length > kFloatTextMax) length = kFloatTextMax;
    if (length > 2) {
        while (length > 0 && text[length - 1] == u'0') --length;
    }
    if (length > 2) {
        for (std::uint32_t i = 1; i < length; ++i) *cursor++ = text[i];
    }
    return cursor;
}

bool IsDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }

bool IsFieldCharacter(char16_t unit) noexcept {
    return IsDigit(unit) || unit == u'-' || unit == u'.' || unit == u':' || unit == u'T';
}

// StringToDouble of '.' and the digits that follow it (count units from `point`), never an
// exponent. Long runs of digits go through a heap copy: leading zeros count, so no cut is safe.
double FractionOfDigits(const char16_t* point, std::uint32_t count) {
    char local[64];
    rgo::Vector<char> heap;
    char* narrow = local;
    if (count >= sizeof local) {
        heap.Resize(count + 1);
        narrow = heap.Begin();
    }
    for (std::uint32_t i = 0; i < count; ++i) narrow[i] = static_cast<char>(point[i]);
    narrow[count] = 0;
    return StringToDouble(narrow);
}

}  // namespace

void TimeFormatDefault(const rgo::Timestamp& time, rgo::String& out) {
    rgo::Timestamp value = time;
    double fraction = value.FractionGet();
    if (fraction == 1.0) {
        // The fraction rounds to a whole second: write the next one.
        if (value.seconds != INT64_MAX) ++value.seconds;
        value.fraction = 0;
        fraction = 0.0;
    }
    const std::tm parts = value.ToTm();
    std::int64_t year = std::int64_t{parts.tm_year} + 1900;
    if (year > kYearLimit) year = kYearLimit;
    if (year < -kYearLimit) year = -kYearLimit;

    // Sign, 19 field characters, '.' and 21 places, with room to spare for wide fields.
    char16_t text[96];
    char16_t* cursor = text;
    if (year < 0) *cursor++ = u'-';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(year < 0 ? -year : year), 4);
    *cursor++ = u'-';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(parts.tm_mon + 1), 2);
    *cursor++ = u'-';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(parts.tm_mday), 2);
    *cursor++ = u'T';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(parts.tm_hour), 2);
    *cursor++ = u':';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(parts.tm_min), 2);
    *cursor++ = u':';
    cursor = PutPadded(cursor, static_cast<std::uint32_t>(parts.tm_sec), 2);
    if (fraction != 0.0) cursor = PutFraction(cursor, fraction);
    out.Append(text, static_cast<std::uint32_t>(cursor - text));
}

void TimeParseDefault(const char16_t* text, rgo::Timestamp& time) {
    if (text == nullptr) throw DataCache::cErrTimeTextTooShort;
    std::int64_t sign = 1;
    if (*text == u'-') {
        sign = -1;
        ++text;
    }
    std::uint32_t length = 0;
    while (IsFieldCharacter(text[length])) ++length;
    if (length < kFieldsLength) throw DataCache::cErrTimeTextTooShort;

    // Every field ends at a character of the run, so reading the text itself is reading the run.
    const std::int64_t year = sign * TextToInt32(text);
    time.Set(static_cast<std::int16_t>(year), static_cast<std::int16_t>(TextToInt32(text + 5)),
             static_cast<std::int16_t>(TextToInt32(text + 8)),
             static_cast<std::int16_t>(TextToInt32(text + 11)),
             static_cast<std::int16_t>(TextToInt32(text + 14)),
             static_cast<std::int16_t>(TextToInt32(text + 17)), 0, 0, 0);

    if (length > kFieldsLength && text[kFieldsLength] == u'.') {
        std::uint32_t end = kFieldsLength + 1;
        while (end < length && IsDigit(text[end])) ++end;
        time.FractionSet(FractionOfDigits(text + kFieldsLength, end - kFieldsLength));
    }
}

}  // namespace oq::util::conv
