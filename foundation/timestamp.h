// The 16-byte time value: seconds since 1904-01-01 00:00:00 and a fraction of a second in units
// of 2^-64 s, with its calendar arithmetic.
//
// The calendar is the proleptic Gregorian one in astronomical year numbering, except that year 0
// is a common year of 365 days. Absolute seconds count from 0000-01-01 00:00:00.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <type_traits>

namespace oq::rgo {

// Year to second of an absolute second (SplitSeconds); the year wraps to 32 bits.
struct CalendarFields {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
    std::int32_t second;
    friend constexpr bool operator==(const CalendarFields&, const CalendarFields&) = default;
};

// The nine parts of a timestamp (Split), each wrapped to 16 bits.
struct TimestampParts {
    std::int16_t year;
    std::uint16_t month;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t millisecond;
    std::uint16_t microsecond;
    std::uint16_t nanosecond;
    friend constexpr bool operator==(const TimestampParts&, const TimestampParts&) = default;
};

// Layout of the Windows SYSTEMTIME structure.
struct SystemTime {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t dayOfWeek;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};

// Layout of the Windows FILETIME structure: 100-ns intervals since 1601-01-01 00:00:00.
struct FileTime {
    std::uint32_t low;
    std::uint32_t high;
};

struct Timestamp {
    std::uint64_t fraction;  // of the second, in units of 2^-64 s
    std::int64_t seconds;    // since 1904-01-01 00:00:00

    // Absolute second of 1904-01-01 00:00:00.
    static constexpr std::int64_t kEpochAbsoluteSeconds = 60084288000;
    // Length of the compact text.
    static constexpr std::size_t kCompactTextLength = 23;

    // The default value (seconds -2^63) stands for "not set".
    constexpr Timestamp() noexcept : fraction(0), seconds(INT64_MIN) {}
    Timestamp(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
              std::int32_t minute, std::int32_t second, double fraction) noexcept;
    Timestamp(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
              std::int16_t minute, std::int16_t second, std::int16_t millisecond,
              std::int16_t microsecond, std::int16_t nanosecond) noexcept;
    explicit Timestamp(const std::tm& time) noexcept;
    Timestamp(std::int64_t seconds, double fraction) noexcept;

    // Calendar form. Year and month both 0 make a relative time: `day` whole days (counted from
    // 0) and the time after 0000-01-01. A month outside 1..12 reads as January, day 0 as day 1.
    void Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
             std::int32_t minute, std::int32_t second, double fraction) noexcept;
    // Calendar form with the fraction from milli-, micro- and nanoseconds (no relative time).
    void Set(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
             std::int16_t minute, std::int16_t second, std::int16_t millisecond,
             std::int16_t microsecond, std::int16_t nanosecond) noexcept;
    // Year tm_year + 1900, month tm_mon + 1, each field narrowed to 16 bits; no fraction.
    void Set(const std::tm& time) noexcept;
    // The fraction becomes the low 64 bits of fraction x 2^64 truncated toward zero (its whole
    // part is dropped: 1.5 gives 0.5, -0.25 gives 0.75); the seconds are taken as given.
    void Set(std::int64_t seconds, double fraction) noexcept;

    // The value becomes seconds + f (a carry reaches the seconds); exact for |seconds| <= 2^53.
    void FractionSet(double f) noexcept;
    // fraction / 2^64, in [0, 1] (1.0 for a fraction of 0xFFFFFFFFFFFFFC00 and more).
    double FractionGet() const noexcept;

    // Year to nanosecond; milliseconds never exceed 999.
    TimestampParts Split() const noexcept;
    // From Split: tm_year = year - 1900, tm_mon = month - 1, tm_mday to tm_sec; every other
    // field 0.
    std::tm ToTm() const noexcept;

    std::uint64_t RawFractionGet() const noexcept { return fraction; }
    std::int64_t RawSecondsGet() const noexcept { return seconds; }

    // seconds + 60084288000 as a double, and back (the absolute seconds truncated toward zero and
    // saturated to 64 bits; the fraction as Set(seconds, fraction)).
    double AbsoluteSecondsGet() const noexcept;
    void AbsoluteSecondsSet(double absoluteSeconds, double fraction) noexcept;

    // Year to millisecond; the weekday is ignored on input and written as 0.
    void SystemTimeSet(const SystemTime& time) noexcept;
    SystemTime SystemTimeGet() const noexcept;

    // 100-ns intervals since 1601-01-01. Get rounds the fraction to 100 ns and saturates to 0 or
    // the largest FILETIME. LocalFileTimeSet reads a local wall time and converts it to UTC with
    // the offset in force at that date.
    void FileTimeSet(const FileTime& time) noexcept;
    FileTime FileTimeGet() const noexcept;
    void LocalFileTimeSet(const FileTime& localTime) noexcept;

    // OLE automation date: days since 1899-12-30 with the time as fraction of a day; before that
    // date the whole part is the day and the magnitude of the fraction the time (-1.25 is
    // 1899-12-29 06:00). Set rounds to the second; a value that is not finite or lies beyond
    // 10^9 days gives the default value.
    void OleDateSet(double date) noexcept;
    double OleDateGet() const noexcept;

    // time_t (seconds since 1970-01-01 UTC) through local time: Set stores the local calendar
    // time (the default value when the runtime cannot convert it); Get reads the value as a local
    // time with daylight saving decided by the date, -1 when the runtime refuses it.
    void TimeTSet(std::int64_t t) noexcept;
    std::int64_t TimeTGet() const noexcept;

    // "YYYYMMDDhhmmssmmmuuunnn" (year clamped to 0..9999) into a buffer of `length` units that
    // is first filled with blanks; at most `length` units are written, no terminator.
    void CompactTextWrite(char16_t* buffer, std::size_t length) const noexcept;
    // Reads that form from at most `length` units, stopping early at a NUL: fields cut short are
    // right-padded with '0', missing month and day are 1; a field reads its leading digits.
    void CompactTextRead(const char16_t* text, std::size_t length) noexcept;

    friend constexpr bool operator==(const Timestamp&, const Timestamp&) = default;
    // seconds (signed) first, then fraction (unsigned).
    friend constexpr std::strong_ordering operator<=>(const Timestamp& a, const Timestamp& b) {
        if (auto order = a.seconds <=> b.seconds; order != 0) return order;
        return a.fraction <=> b.fraction;
    }

    // Absolute seconds of a calendar time: a month outside 1..12 reads as January, day 0 as
    // day 1; other fields are taken as they come.
    static std::int64_t ComposeSeconds(std::int32_t year, std::int32_t month, std::int32_t day,
                                       std::int32_t hour, std::int32_t minute,
                                       std::int32_t second) noexcept;
    // Calendar time of an absolute second, over the whole i64 range.
    static CalendarFields SplitSeconds(std::int64_t absoluteSeconds) noexcept;
    static bool IsLeapYear(std::int64_t year) noexcept;
};

static_assert(std::is_standard_layout_v<Timestamp>);
static_assert(std::is_trivially_copyable_v<Timestamp>);
static_assert(sizeof(Timestamp) == 16);
static_assert(offsetof(Timestamp, fraction) == 0);
static_assert(sizeof(SystemTime) == 16 && sizeof(FileTime) == 8);

namespace detail {
// SplitSeconds by walking the calendar a year at a time from the nearest 400-year mark; the
// reference against which the closed form is checked.
CalendarFields SplitSecondsStepwise(std::int64_t absoluteSeconds) noexcept;
}  // namespace detail

}  // namespace oq::rgo
