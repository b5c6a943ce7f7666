// Conversions of Timestamp to and from the other time forms: absolute seconds as a double,
// SYSTEMTIME, FILETIME, OLE dates, time_t and the compact text.
#include <cmath>
#include <limits>

#include "foundation/fixed128.h"
#include "foundation/timestamp.h"
#include "platform/local_time.h"

namespace oq::rgo {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
// Epochs on the 1904 scale.
constexpr std::int64_t kFileTimeEpoch = 50522659200 - Timestamp::kEpochAbsoluteSeconds;  // 1601-01-01
constexpr std::int64_t kOleEpoch = -126316800;                                             // 1899-12-30
constexpr std::int64_t kTimeTEpoch = 2082844800;                                           // 1970-01-01
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;
// Half a second in days, added away from zero to an OLE date before its split.
constexpr double kOleHalfSecond = 5.787037037037037e-6;
constexpr double kOleDayLimit = 1e9;

// The value's calendar time read as local time, as UTC seconds since 1970; daylight saving as
// the date has it.
bool LocalToUtc(const Timestamp& value, std::int64_t& t) {
    std::tm time = value.ToTm();
    // ToTm leaves tm_isdst at 0, which means standard time; by the C convention -1 leaves the
    // choice to the date.
    time.tm_isdst = -1;
    return platform::UtcSecondsFromLocalTime(time, t);
}

// `width` decimal digits of value (0 <= value < 10^width).
void DigitsPut(char16_t* out, std::int32_t value, std::size_t width) {
    // Filled from the right, so 7 in width 3 becomes 007. Digits beyond the width would be lost.
    for (std::size_t i = width; i-- > 0; value /= 10) out[i] = static_cast<char16_t>(u'0' + value % 10);
}

// The leading digits of the `width` units at `pos`, taking units past `end` as '0'; `present`
// tells whether the field holds any unit at all.
std::int16_t DigitsGet(const char16_t* text, std::size_t end, std::size_t pos, std::size_t width,
                       bool& present) {
    present = pos < end;
    std::int16_t value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        const char16_t unit = i < end ? text[i] : u'0';
        // A missing unit counts as '0', but a wrong one ends the field: in width 4, a text ending
        // after 202 reads as 2020, while 12x4 reads as 12.
        if (unit < u'0' || unit > u'9') break;
        value = static_cast<std::int16_t>(value * 10 + (unit - u'0'));
    }
    return value;
}

}  // namespace

double Timestamp::AbsoluteSecondsGet() const noexcept {
    return static_cast<double>(seconds) + 60084288000.0;
}

void Timestamp::AbsoluteSecondsSet(double absoluteSeconds, double f) noexcept {
    // The truncation follows the subtraction, so it runs toward 1904: 60084287999.5 gives -0.5 and
    // hence 0. The part cut off is not added to f.
    const double s = std::trunc(absoluteSeconds - 6.0084288e10);
    constexpr double kLimit = 0x1p63;
    std::int64_t whole = 0;
    // Casting NaN or a value outside the target range is undefined, so both are caught first; NaN
    // gives 1904-01-01. The upper test is >= because 2^63 is one more than the largest i64, the
    // lower one < because -2^63 still fits.
    if (std::isnan(s)) {
        whole = 0;
    } else if (s >= kLimit) {
        whole = std::numeric_limits<std::int64_t>::max();
    } else if (s < -kLimit) {
        whole = std::numeric_limits<std::int64_t>::min();
    } else {
        whole = static_cast<std::int64_t>(s);
    }
    Set(whole, f);
}

void Timestamp::SystemTimeSet(const SystemTime& time) noexcept {
    Set(static_cast<std::int16_t>(time.year), static_cast<std::int16_t>(time.month),
        static_cast<std::int16_t>(time.day), static_cast<std::int16_t>(time.hour),
        static_cast<std::int16_t>(time.minute), static_cast<std::int16_t>(time.second),
        static_cast<std::int16_t>(time.milliseconds), 0, 0);
}

SystemTime Timestamp::SystemTimeGet() const noexcept {
    const TimestampParts parts = Split();
    return SystemTime{static_cast<std::uint16_t>(parts.year), parts.month, 0, parts.day,
                      parts.hour, parts.minute, parts.second, parts.millisecond};
}

void Timestamp::FileTimeSet(const FileTime& time) noexcept {
    const std::uint64_t units = (std::uint64_t{time.high} << 32) | time.low;
    const auto whole = static_cast<std::int64_t>(units / kFileTimeUnitsPerSecond);
    // Whole seconds are divided off in integers, so the rest, below 10^7, converts to double
    // exactly: 15000000 units give one second and 0.5.
    const auto rest = static_cast<double>(units % kFileTimeUnitsPerSecond);
    Set(whole + kFileTimeEpoch, rest / static_cast<double>(kFileTimeUnitsPerSecond));
}

FileTime Timestamp::FileTimeGet() const noexcept {
    // Reaches 10000000 when the fraction rounds up, and adding it to the units then carries into
    // the next second. The product needs 128 bits, since seconds near the i64 limits times 10^7 do
    // not fit in 64. The default value ends at 0.
    const auto hundreds = static_cast<std::int64_t>(FractionGet() * 1e7 + 0.5);
    Int128 units = (Int128{seconds} - kFileTimeEpoch) * kFileTimeUnitsPerSecond + hundreds;
    if (units < 0) units = 0;
    if (units > std::numeric_limits<std::uint64_t>::max()) units = std::numeric_limits<std::uint64_t>::max();
    const auto value = static_cast<std::uint64_t>(units);
    return FileTime{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
}

void Timestamp::LocalFileTimeSet(const FileTime& localTime) noexcept {
    FileTimeSet(localTime);
    std::int64_t t = 0;
    // Only the seconds are replaced, so the fraction read by FileTimeSet stays. When the
    // conversion is refused, the value keeps the local time as read.
    if (LocalToUtc(*this, t)) seconds = t + kTimeTEpoch;
}

void Timestamp::OleDateSet(double date) noexcept {
    if (!std::isfinite(date) || std::fabs(date) > kOleDayLimit) {
        *this = Timestamp();
        return;
    }
    // -1.25 becomes about -1.2500058: whole is -1, and 0.2500058 * 86400, about 21600.5, is cut to
    // 21600, which is 06:00. The half second can also carry a positive date into the next day:
    // 0.999999 becomes day 1, 00:00:00.
    const double rounded = date + (date >= 0 ? kOleHalfSecond : -kOleHalfSecond);
    const double whole = std::trunc(rounded);
    const auto secondOfDay = static_cast<std::int64_t>(std::fabs(rounded - whole) * kDaySeconds);
    const CalendarFields day = SplitSeconds(kEpochAbsoluteSeconds + kOleEpoch +
                                            static_cast<std::int64_t>(whole) * kDaySeconds);
    std::tm time{};
    time.tm_year = day.year - 1900;
    time.tm_mon = day.month - 1;
    time.tm_mday = day.day;
    time.tm_hour = static_cast<int>(secondOfDay / 3600);
    time.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    time.tm_sec = static_cast<int>(secondOfDay % 60);
    Set(time);
}

double Timestamp::OleDateGet() const noexcept {
    const Int128 sinceEpoch = Int128{seconds} - kOleEpoch;
    Int128 days = sinceEpoch / kDaySeconds;
    Int128 secondOfDay = sinceEpoch % kDaySeconds;
    // Moves the split down to the start of the day: 1899-12-29 06:00 is -64800 seconds from the
    // epoch, which divides to 0 rest -64800 and is corrected to day -1 and 21600, a quarter of a
    // day. Subtracting that quarter gives -1.25, the form OleDateSet reads.
    if (secondOfDay < 0) {
        secondOfDay += kDaySeconds;
        --days;
    }
    const double timeOfDay = (static_cast<double>(secondOfDay) + FractionGet()) / kDaySeconds;
    const double day = static_cast<double>(days);
    return days >= 0 ? day + timeOfDay : day - timeOfDay;
}

void Timestamp::TimeTSet(std::int64_t t) noexcept {
    std::tm local{};
    if (platform::LocalTimeFromUtcSeconds(t, local)) {
        // Stores the wall-clock fields and no offset, so TimeTGet has to derive the offset again
        // from the date.
        Set(local);
    } else {
        *this = Timestamp();
    }
}

std::int64_t Timestamp::TimeTGet() const noexcept {
    std::int64_t t = 0;
    return LocalToUtc(*this, t) ? t : -1;
}

void Timestamp::CompactTextWrite(char16_t* buffer, std::size_t length) const noexcept {
    const TimestampParts p = Split();
    const std::int32_t year = p.year < 0 ? 0 : (p.year > 9999 ? 9999 : p.year);
    char16_t text[kCompactTextLength];
    DigitsPut(text, year, 4);
    const std::uint16_t twoDigits[] = {p.month, p.day, p.hour, p.minute, p.second};
    for (std::size_t i = 0; i < 5; ++i) DigitsPut(text + 4 + 2 * i, twoDigits[i], 2);
    const std::uint16_t threeDigits[] = {p.millisecond, p.microsecond, p.nanosecond};
    for (std::size_t i = 0; i < 3; ++i) DigitsPut(text + 14 + 3 * i, threeDigits[i], 3);
    // The text is built whole first, so a short buffer gets just its beginning, and a length of 0
    // leaves the buffer untouched.
    for (std::size_t i = 0; i < length; ++i) buffer[i] = i < kCompactTextLength ? text[i] : u' ';
}

void Timestamp::CompactTextRead(const char16_t* text, std::size_t length) noexcept {
    std::size_t end = 0;
    while (end < length && end < kCompactTextLength && text[end] != 0) ++end;
    bool present = false;
    std::int16_t field[9] = {};
    field[0] = DigitsGet(text, end, 0, 4, present);
    for (std::size_t i = 0; i < 5; ++i) {
        // The text 20241 gives month 10, its missing digit read as 0, and day 1, as no unit is
        // left for it. A blank field counts as present and gives 0, which ComposeSeconds takes as
        // January or day 1.
        field[1 + i] = DigitsGet(text, end, 4 + 2 * i, 2, present);
        if (i < 2 && !present) field[1 + i] = 1;  // month and day
    }
    for (std::size_t i = 0; i < 3; ++i) field[6 + i] = DigitsGet(text, end, 14 + 3 * i, 3, present);
    Set(field[0], field[1], field[2], field[3], field[4], field[5], field[6], field[7], field[8]);
}

}  // namespace oq::rgo
