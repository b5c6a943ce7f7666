// The pattern time format: writing a record.
#include <charconv>
#include <cmath>

#include "foundation/integer_text.h"
#include "foundation/time_format.h"

namespace oq::util::conv {

namespace {

// The largest fractional part written: "%.10f" of anything above rounds to "1.0000000000",
// which would name the second before the value.
constexpr double kFractionMax = 0.9999999999;
constexpr int kFractionPlaces = 10;
// The longest fraction text kept before the trailing zeros go.
constexpr std::uint32_t kFractionTextMax = 29;

// Appends the digits padded on the left with '0' to `width` units (a sign counts as a unit).
void AppendPadded(rgo::String& out, const char16_t* digits, std::uint32_t count,
                  std::uint32_t width) {
    if (count < width) out.Append(width - count, u'0');
    out.Append(digits, count);
}

// "%d"
void AppendSigned(rgo::String& out, std::int32_t value, std::uint32_t width) {
    char16_t digits[kIntegerTextMax];
    AppendPadded(out, digits, Int64ToText(value, digits), width);
}

// "%u": the value's 32 bits as unsigned.
void AppendUnsigned(rgo::String& out, std::int32_t value, std::uint32_t width) {
    char16_t digits[kIntegerTextMax];
    AppendPadded(out, digits, UInt64ToText(static_cast<std::uint32_t>(value), digits), width);
}

// 12 for hour 0, hours 1 to 12 as they are, larger hours modulo 12.
std::int32_t TwelveHourClock(std::int32_t hour) noexcept {
    if (hour == 0) return 12;
    if (hour > 12) return hour - 12 * (hour / 12);
    return hour;
}

// The fractional part with at least `width` digits: those of its "%.10f" text cut to width + 3
// characters (at most 29) without trailing zeros, then '0' up to the width.
void AppendFraction(rgo::String& out, double fraction, std::uint32_t width) {
    double whole = 0.0;
    double part = std::modf(fraction, &whole);
    if (part > kFractionMax) part = kFractionMax;
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, part, std::chars_format::fixed, kFractionPlaces);
    std::uint32_t length = static_cast<std::uint32_t>(written.ptr - text);
    const std::uint32_t cut = width < kFractionTextMax - 3 ? width + 3 : kFractionTextMax;
    if (length > cut) length = cut;

    std::uint32_t point = 0;
    while (point < length && text[point] != '.') ++point;
    std::uint32_t digits = 0;
    if (point < length) {
        while (length > point + 1 && text[length - 1] == '0') --length;
        digits = length - point - 1;
        for (std::uint32_t i = point + 1; i < length; ++i) {
            out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        }
    }
    if (digits < width) out.Append(width - digits, u'0');
}

// "A"/"P" (a run starting with 'P') or "a"/"p", then ".m."/".M." by the third letter of a run of
// four, "m"/"M" by the second letter of a run of two, three or more than four.
void AppendAmPm(rgo::String& out, const rgo::String& run, std::int32_t hour) {
    const char16_t* letters = run.CStr();
    const bool pm = hour >= 12;
    if (letters[0] == u'P') {
        out += pm ? u'P' : u'A';
    } else {
        out += pm ? u'p' : u'a';
    }
    if (run.Length() == 4) {
        out += letters[2] == u'p' ? u".m." : u".M.";
    } else if (run.Length() >= 2) {
        out += letters[1] == u'p' ? u'm' : u'M';
    }
}

}  // namespace

void TimeFormatImp::FieldWrite(rgo::String& out, const rgo::String& run,
                               const TimeRecord& record) {
    const std::uint32_t width = run.Length();
    const char16_t letter = run.CStr()[0];
    if (std::int32_t TimeRecord::*field = PlainField(letter)) {
        AppendUnsigned(out, record.*field, width);
    } else if (letter == u'Y') {
        AppendSigned(out, TwoDigitYear(run) ? record.year % 100 : record.year, width);
    } else if (letter == u'h') {
        if (twelveHour != 0) {
            AppendSigned(out, TwelveHourClock(record.hour), width);
        } else {
            AppendUnsigned(out, record.hour, width);
        }
    } else if (letter == u'f') {
        AppendFraction(out, record.fraction, width);
    } else {  // p or P
        AppendAmPm(out, run, record.hour);
    }
}

rgo::String& TimeFormatImp::Format(rgo::String& out, const TimeRecord& record) {
    out = u"";
    // Literal text waits for the next field and is dropped when nothing was written before it.
    rgo::String pending;
    for (const rgo::String* run = runs.Begin(); run != runs.End(); ++run) {
        if (!IsFieldLetter(run->CStr()[0])) {
            pending += *run;
            continue;
        }
        if (!out.IsEmpty()) out += pending;
        pending = u"";
        FieldWrite(out, *run, record);
    }
    return out;
}

}  // namespace oq::util::conv
