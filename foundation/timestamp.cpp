/*
 * Turns calendar fields into a count of seconds and back. The calendar setters send their fields
 * through ComposeSeconds to absolute seconds, subtract the 1904 epoch and end in Set(seconds,
 * fraction), which writes both members. Split goes the other way: it adds the epoch, lets
 * SplitSeconds find the year and FieldsOfYearSecond the month, day and time, and cuts the fraction
 * into decimal parts. Both directions share IsLeapYear and kDaysBeforeMonth and must agree on
 * them.
 */
#include "foundation/timestamp.h"

#include <cmath>

#include "foundation/fixed128.h"

namespace oq::rgo {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kCycleDays = 146097;               // 400 years
constexpr std::int64_t kCycleSeconds = kCycleDays * kDaySeconds;  // 12622780800

// Days before each month, common and leap year.
constexpr std::int32_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

std::int64_t YearSeconds(std::int64_t year) {
    return (Timestamp::IsLeapYear(year) ? 366 : 365) * kDaySeconds;
}

// Division rounding toward minus infinity, without overflow for any dividend.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor, std::int64_t& remainder) {
    std::int64_t quotient = value / divisor;
    remainder = value % divisor;
    // C++ division truncates toward zero, so a negative dividend can leave a negative remainder:
    // -1 / 86400 gives 0 rest -1, corrected to -1 rest 86399, the last second of the day before.
    // The divisor must be positive.
    if (remainder < 0) {
        remainder += divisor;
        --quotient;
    }
    return quotient;
}

// The calendar fields of second `inYear` (0 <= inYear < the year's length) of `year`.
CalendarFields FieldsOfYearSecond(std::int64_t year, std::int64_t inYear) {
    const std::int64_t days = inYear / kDaySeconds;
    const std::int64_t rest = inYear - kDaySeconds * days;
    const std::int64_t hour = rest / 3600;
    const std::int64_t minute = (rest - 3600 * hour) / 60;
    const std::int64_t second = rest - 3600 * hour - 60 * minute;
    const std::int32_t* before = kDaysBeforeMonth[Timestamp::IsLeapYear(year) ? 1 : 0];
    // Searches down from December for the last month that starts on or before the day. Day 59 is
    // 29 February in a leap year (59 - 31 + 1 = 29) but 1 March in a common one.
    std::int32_t month = 12;
    while (month > 1 && before[month - 1] > days) --month;
    return CalendarFields{static_cast<std::int32_t>(year), month,
                          static_cast<std::int32_t>(days - before[month - 1] + 1),
                          static_cast<std::int32_t>(hour), static_cast<std::int32_t>(minute),
                          static_cast<std::int32_t>(second)};
}

}  // namespace

// Year 0 needs its own test, since it would pass the divisibility ones. Negative multiples also
// leave remainder 0, so -4 and -400 are leap years, while -100 and 1900 are not.
bool Timestamp::IsLeapYear(std::int64_t year) noexcept {
    return year != 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::int64_t Timestamp::ComposeSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                       std::int32_t hour, std::int32_t minute,
                                       std::int32_t second) noexcept {
    const bool leap = IsLeapYear(year);
    // Leap years before `year` back to year 1, or (negative years) from `year` up to year -1.
    const std::int64_t before = year >= 0 ? std::int64_t{year} - 1 : std::int64_t{year};
    // For 1904, before is 1903 and leapDays is 4 - 19 + 475 = 460; with 365 * 1904 = 694960 that
    // makes 695420 days, or 60084288000 seconds, the epoch constant. Truncating division suits
    // negative years too: year -5 counts one leap day, that of year -4.
    const std::int64_t leapDays = before / 400 - before / 100 + before / 4;
    const std::int32_t monthIndex = month >= 1 && month <= 12 ? month - 1 : 0;
    const std::int64_t days = kDaysBeforeMonth[leap ? 1 : 0][monthIndex] + 365 * std::int64_t{year} +
                              leapDays + (day == 0 ? 0 : std::int64_t{day} - 1);
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// The year follows from the day number in closed form: the calendar is the Gregorian one from
// year 1 on and before year 0, whose 400-year cycles it counts with floor division; year 0 sits
// between them with 365 days.
CalendarFields Timestamp::SplitSeconds(std::int64_t absoluteSeconds) noexcept {
    std::int64_t secondOfDay = 0;
    const std::int64_t days = FloorDivide(absoluteSeconds, kDaySeconds, secondOfDay);
    // Year 0 is answered here because it has 365 days where the cycle count below expects 366.
    if (days >= 0 && days < 365) return FieldsOfYearSecond(0, absoluteSeconds);
    // Days since 0001-01-01 (year 0 counts 365 days forward, 366 in the Gregorian count back).
    std::int64_t day = 0;
    const std::int64_t cycles = FloorDivide(days - (days < 0 ? 366 : 365), kCycleDays, day);
    // The last century of a cycle is one day longer than the others, so day 146096 / 36524 gives 4
    // and must be held at 3. years needs the same limit: 1460 / 365 is 4 on 31 December of a leap
    // year. quads needs none, as 36524 / 1461 is 24.
    const std::int64_t centuries = day / 36524 < 3 ? day / 36524 : 3;
    day -= 36524 * centuries;
    const std::int64_t quads = day / 1461;
    day -= 1461 * quads;
    const std::int64_t years = day / 365 < 3 ? day / 365 : 3;
    day -= 365 * years;
    const std::int64_t year = 1 + 400 * cycles + 100 * centuries + 4 * quads + years;
    return FieldsOfYearSecond(year, day * kDaySeconds + secondOfDay);
}

CalendarFields detail::SplitSecondsStepwise(std::int64_t s) noexcept {
    std::int64_t year = 0;
    const std::int64_t q = s / kCycleSeconds;
    const std::int64_t r = s % kCycleSeconds;
    if (s < 0) {
        if (q != 0) {
            year = 400 * q;
            s = r;
        }
        while (s < 0) {
            --year;
            s += YearSeconds(year);
        }
    } else {
        // The first 400 years, holding the common year 0, are one day shorter than the others.
        if (q != 0) {
            year = 400 * q;
            // Year 400 starts after 146096 days, not 146097, so q whole cycles already reach one
            // day into year 400 * q.
            s = r + kDaySeconds;
        }
        while (s >= YearSeconds(year)) {
            s -= YearSeconds(year);
            ++year;
        }
    }
    return FieldsOfYearSecond(year, s);
}

Timestamp::Timestamp(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                     std::int32_t minute, std::int32_t second, double f) noexcept
    : Timestamp() {
    Set(year, month, day, hour, minute, second, f);
}

Timestamp::Timestamp(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                     std::int16_t minute, std::int16_t second, std::int16_t millisecond,
                     std::int16_t microsecond, std::int16_t nanosecond) noexcept
    : Timestamp() {
    Set(year, month, day, hour, minute, second, millisecond, microsecond, nanosecond);
}

Timestamp::Timestamp(const std::tm& time) noexcept : Timestamp() { Set(time); }

Timestamp::Timestamp(std::int64_t s, double f) noexcept : Timestamp() { Set(s, f); }

void Timestamp::Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                    std::int32_t minute, std::int32_t second, double f) noexcept {
    // With year and month 0 the day is a plain count: day 2, hour 3 gives 172800 + 10800 = 183600
    // absolute seconds, where ComposeSeconds would take day 2 as one day elapsed and give 97200.
    const std::int64_t absolute =
        year == 0 && month == 0
            ? std::int64_t{day} * kDaySeconds + std::int64_t{hour} * 3600 +
                  std::int64_t{minute} * 60 + second
            : ComposeSeconds(year, month, day, hour, minute, second);
    Set(absolute - kEpochAbsoluteSeconds, f);
}

void Timestamp::Set(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                    std::int16_t minute, std::int16_t second, std::int16_t millisecond,
                    std::int16_t microsecond, std::int16_t nanosecond) noexcept {
    // 250 ms and 500 us become 0.2505 s. The parts are not range-checked: 1500 ms gives 1.5, of
    // which Set keeps 0.5 without a carry into the seconds.
    Set(ComposeSeconds(year, month, day, hour, minute, second) - kEpochAbsoluteSeconds,
        ((nanosecond * 0.001 + microsecond) * 0.001 + millisecond) * 0.001);
}

void Timestamp::Set(const std::tm& time) noexcept {
    Set(static_cast<std::int16_t>(std::int64_t{time.tm_year} + 1900),
        static_cast<std::int16_t>(std::int64_t{time.tm_mon} + 1),
        static_cast<std::int16_t>(time.tm_mday), static_cast<std::int16_t>(time.tm_hour),
        static_cast<std::int16_t>(time.tm_min), static_cast<std::int16_t>(time.tm_sec), 0, 0, 0);
}

void Timestamp::Set(std::int64_t s, double f) noexcept {
    fraction = Fixed128FromDouble(f).Low();
    seconds = s;
}

void Timestamp::FractionSet(double f) noexcept {
    const Fixed128 value = Fixed128FromDoubles(static_cast<double>(seconds), f);
    fraction = value.Low();
    seconds = value.High();
}

double Timestamp::FractionGet() const noexcept {
    return Fixed128ToDouble(Fixed128::FromParts(0, fraction));
}

TimestampParts Timestamp::Split() const noexcept {
    std::int64_t absolute = 0;
    if (__builtin_add_overflow(seconds, kEpochAbsoluteSeconds, &absolute)) absolute = seconds;
    const CalendarFields date = SplitSeconds(absolute);

    const double x = FractionGet();
    // Each step cuts off a whole decimal group and scales up what is left: 0.0009765625 s gives 0
    // ms, then 976.5625 and so 976 us, then 562 ns, and the half nanosecond is dropped.
    const double milli = std::trunc(x * 1000);
    const double x2 = (x * 1000 - milli) * 1000;
    const double micro = std::trunc(x2);
    std::int32_t ns = static_cast<std::int32_t>(std::trunc((x2 - micro) * 1000));
    std::int32_t us = static_cast<std::int32_t>(micro);
    std::int32_t ms = static_cast<std::int32_t>(milli);
    if (ns >= 1000) {
        ns -= 1000;
        ++us;
    }
    if (us >= 1000) {
        us -= 1000;
        ++ms;
    }
    // FractionGet can return 1.0, which makes ms 1000. The date is already settled by then, so the
    // result is held at 999 ms, with us and ns 0, instead of moving to the next second.
    if (ms > 999) ms = 999;

    return TimestampParts{static_cast<std::int16_t>(date.year),   static_cast<std::uint16_t>(date.month),
                          static_cast<std::uint16_t>(date.day),   static_cast<std::uint16_t>(date.hour),
                          static_cast<std::uint16_t>(date.minute), static_cast<std::uint16_t>(date.second),
                          static_cast<std::uint16_t>(ms),         static_cast<std::uint16_t>(us),
                          static_cast<std::uint16_t>(ns)};
}

std::tm Timestamp::ToTm() const noexcept {
    const TimestampParts parts = Split();
    std::tm time{};
    time.tm_year = parts.year - 1900;
    time.tm_mon = parts.month - 1;
    time.tm_mday = parts.day;
    time.tm_hour = parts.hour;
    time.tm_min = parts.minute;
    time.tm_sec = parts.second;
    return time;
}

}  // namespace oq::rgo
