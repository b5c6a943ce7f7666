/*
 * Checks Timestamp, which holds signed seconds counted from 1904-01-01 and an unsigned 64-bit
 * binary fraction, against calendar fields and other time forms. ComposeSeconds and SplitSeconds
 * count from 0000-01-01 instead, so the 1904 epoch is taken off or added between them and the
 * stored seconds. The two are checked against each other, against fixed values and against the
 * stepwise split. The TimestampLocalTime tests share one time zone, set before the first of them
 * and put back after the last; the other tests depend on no order. Random values come from fixed
 * seeds, so a failure can be repeated.
 */
#include "foundation/timestamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/local_time.h"

namespace oq::rgo {
namespace {

constexpr std::int64_t kDay = 86400;
// Seconds from 0000-01-01 to 1904-01-01, which are 695420 days. Subtract it from a ComposeSeconds
// result to get the value kept in seconds.
constexpr std::int64_t kEpoch = Timestamp::kEpochAbsoluteSeconds;

// The parts below a second default to 0, so that expectations for whole seconds stay short.
TimestampParts Parts(std::int16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h,
                     std::uint16_t mi, std::uint16_t s, std::uint16_t ms = 0, std::uint16_t us = 0,
                     std::uint16_t ns = 0) {
    return TimestampParts{y, mo, d, h, mi, s, ms, us, ns};
}

TEST(Timestamp, LayoutIsTheHostTimeValue) {
    // The braced 64-bit type selects the constructor from seconds and fraction.
    const Timestamp t(std::int64_t{-2}, 0.5);
    unsigned char bytes[16];
    // 16 bytes leave no room for padding beside the two 8-byte fields, so the copies below cover
    // the whole value.
    static_assert(sizeof bytes == sizeof t);
    std::memcpy(bytes, &t, sizeof t);
    std::uint64_t low = 0;
    std::int64_t high = 0;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    // The fraction comes first in memory and the seconds second. 0.5 is 2^63 of 2^64 steps, hence
    // the single top bit.
    EXPECT_EQ(low, 0x8000000000000000u);
    EXPECT_EQ(high, -2);
}

TEST(Timestamp, CalendarFormsSetAndSplit) {
    Timestamp t;
    t.Set(1904, 1, 1, 0, 0, 0, 0.0);
    EXPECT_EQ(t.seconds, 0);
    EXPECT_EQ(t.fraction, 0u);
    EXPECT_EQ(t.Split(), Parts(1904, 1, 1, 0, 0, 0));

    t.Set(2000, 2, 29, 12, 0, 0, 0.5);
    EXPECT_EQ(t.fraction, 0x8000000000000000u);
    EXPECT_EQ(t.Split(), Parts(2000, 2, 29, 12, 0, 0, 500, 0, 0));

    // Year and month 0: one day, 2:03:04 after 0000-01-01.
    t.Set(0, 0, 1, 2, 3, 4, 0.0);
    // 86400 + 2 * 3600 + 3 * 60 + 4 = 93784. The day counts as one elapsed day here, so the split
    // shows January 2.
    EXPECT_EQ(t.seconds, 93784 - kEpoch);
    EXPECT_EQ(t.Split(), Parts(0, 1, 2, 2, 3, 4));

    // Month 13 reads as January, day 0 as day 1.
    EXPECT_EQ(Timestamp(1999, 13, 0, 0, 0, 0, 0.0), Timestamp(1999, 1, 1, 0, 0, 0, 0.0));

    // Only the i32 form knows relative times: the nine-field and tm forms read month 0 as
    // January of year 0.
    const std::int16_t zero = 0;
    const Timestamp nine(zero, zero, std::int16_t{1}, std::int16_t{2}, std::int16_t{3},
                         std::int16_t{4}, zero, zero, zero);
    // Day 1 is now the first of January itself, so the sum lacks the 86400 of the relative form
    // above.
    EXPECT_EQ(nine.seconds, 2 * 3600 + 3 * 60 + 4 - kEpoch);
    std::tm tm{};
    // A tm counts years from 1900 and months from 0, so -1900 and -1 stand for year 0 and month 0.
    tm.tm_year = -1900;
    tm.tm_mon = -1;
    tm.tm_mday = 1;
    EXPECT_EQ(Timestamp(tm).seconds, -kEpoch);

    const Timestamp fine(std::int16_t{2010}, std::int16_t{6}, std::int16_t{7}, std::int16_t{8},
                         std::int16_t{9}, std::int16_t{10}, std::int16_t{123}, std::int16_t{456},
                         std::int16_t{789});
    // 0.123456789 has no exact binary form, so the stored fraction is slightly off. The split must
    // still give 789 and not lose a nanosecond to truncation.
    EXPECT_EQ(fine.Split(), Parts(2010, 6, 7, 8, 9, 10, 123, 456, 789));
}

TEST(Timestamp, ComposeSecondsEpochsAndLeapYears) {
    EXPECT_EQ(Timestamp::ComposeSeconds(0, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(Timestamp::ComposeSeconds(1904, 1, 1, 0, 0, 0), kEpoch);
    // The 1601 start of FILETIME; the next two lines pin the zero of OLE dates, 1462 days before
    // 1904, and of time_t, 24107 days after it.
    EXPECT_EQ(Timestamp::ComposeSeconds(1601, 1, 1, 0, 0, 0), 50522659200);
    EXPECT_EQ(Timestamp::ComposeSeconds(1899, 12, 30, 0, 0, 0) - kEpoch, -126316800);
    EXPECT_EQ(Timestamp::ComposeSeconds(1970, 1, 1, 0, 0, 0) - kEpoch, 2082844800);
    // From March to March the span holds 25 leap days, 1904 up to and including 2000, because 1900
    // had its February before the start: 36500 + 25.
    EXPECT_EQ(Timestamp::ComposeSeconds(2000, 3, 1, 0, 0, 0) -
                  Timestamp::ComposeSeconds(1900, 3, 1, 0, 0, 0),
              36525 * kDay);
    // Year lengths: 2000 leap, 1900 and 0 common, -4 leap, -100 common, -400 leap.
    const struct {
        std::int32_t year;
        std::int64_t days;
    } lengths[] = {{2000, 366}, {1900, 365}, {0, 365}, {-4, 366}, {-100, 365}, {-400, 366}, {1, 365}};
    for (const auto& c : lengths) {
        // The distance between two New Year's Days is the length of the year, so a wrong leap rule
        // shows up as exactly one day.
        EXPECT_EQ(Timestamp::ComposeSeconds(c.year + 1, 1, 1, 0, 0, 0) -
                      Timestamp::ComposeSeconds(c.year, 1, 1, 0, 0, 0),
                  c.days * kDay)
            << c.year;
    }
    // Extreme fields are computed in 64 bits.
    EXPECT_EQ(Timestamp::ComposeSeconds(0, 1, std::numeric_limits<std::int32_t>::min(), 0, 0, 0),
              (std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1) * kDay);
}

TEST(Timestamp, SplitSecondsAtCycleBoundaries) {
    // Year 0 has 365 days, so the years 0 to 399 hold 146096 days and day 146096 opens year 400.
    // The 400 years before 0 hold 146097, which is why -12622780800 seconds is exactly the start
    // of year -400. For the same reason day 59, after 31 + 28, is March 1 of year 0.
    const struct {
        std::int64_t seconds;
        CalendarFields expected;
    } cases[] = {
        {146096 * kDay, {400, 1, 1, 0, 0, 0}},
        {146097 * kDay, {400, 1, 2, 0, 0, 0}},
        {-1, {-1, 12, 31, 23, 59, 59}},
        {-12622780800, {-400, 1, 1, 0, 0, 0}},
        {-12622780801, {-401, 12, 31, 23, 59, 59}},
        {0, {0, 1, 1, 0, 0, 0}},
        {365 * kDay - 1, {0, 12, 31, 23, 59, 59}},
        {59 * kDay, {0, 3, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Timestamp::SplitSeconds(c.seconds), c.expected) << c.seconds;
        // Holds the stepwise split to the same fixed values, since a later test uses it as the
        // reference.
        EXPECT_EQ(detail::SplitSecondsStepwise(c.seconds), c.expected) << c.seconds;
    }
}

TEST(Timestamp, ComposeAndSplitRoundTripOverManyDates) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::int32_t> year(-20000, 20000);
    std::uniform_int_distribution<std::int32_t> month(1, 12);
    std::uniform_int_distribution<std::int32_t> hour(0, 23);
    std::uniform_int_distribution<std::int32_t> minute(0, 59);
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t y = year(random);
        const std::int32_t m = month(random);
        // The last valid day depends on the drawn year and month. A date such as February 30 would
        // come back as another date and fail without cause.
        const std::int32_t monthDays[] = {31, Timestamp::IsLeapYear(y) ? 29 : 28, 31, 30, 31, 30,
                                          31, 31, 30, 31, 30, 31};
        // Braces evaluate their values from left to right, so the random draws keep a fixed order;
        // minute also serves for the seconds.
        const CalendarFields d{y, m,
                               std::uniform_int_distribution<std::int32_t>(1, monthDays[m - 1])(random),
                               hour(random), minute(random), minute(random)};
        ASSERT_EQ(Timestamp::SplitSeconds(
                      Timestamp::ComposeSeconds(d.year, d.month, d.day, d.hour, d.minute, d.second)),
                  d)
            << d.year << "-" << d.month << "-" << d.day;
    }
    // Both sides of every year boundary.
    for (std::int32_t y = -20000; y <= 20000; ++y) {
        const std::int64_t start = Timestamp::ComposeSeconds(y, 1, 1, 0, 0, 0);
        ASSERT_EQ(Timestamp::SplitSeconds(start), (CalendarFields{y, 1, 1, 0, 0, 0}));
        // One second earlier must fall back through every field to the last second of the year
        // before.
        ASSERT_EQ(Timestamp::SplitSeconds(start - 1), (CalendarFields{y - 1, 12, 31, 23, 59, 59}));
    }
}

// The closed form gives what the year-by-year walk gives, over the whole i64 range.
TEST(Timestamp, ClosedFormSplitMatchesTheYearWalk) {
    // 400 years of 146097 days, in seconds.
    constexpr std::int64_t kCycle = 12622780800;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // At both ends of the range a split that first shifts its input by an offset could overflow.
    std::vector<std::int64_t> values = {kMin, kMin + 1, kMax, kMax - 1, 0, -1, 1};
    for (std::int64_t k = -3; k <= 3; ++k) {
        // The offsets reach a day to either side, because the missing day of year 0 moves the
        // later cycle starts by one day: year 400 begins at kCycle - kDay.
        for (const std::int64_t offset : {-kDay - 1, -kDay, std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, kDay - 1, kDay}) {
            values.push_back(k * kCycle + offset);
        }
    }
    std::mt19937_64 random(77);
    // The cast turns the upper half of the unsigned results into negative seconds, so both signs
    // are covered.
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::int64_t>(random()));
    // Near zero, where year 0 and the first cycles are.
    std::uniform_int_distribution<std::int64_t> near(-3 * kCycle, 3 * kCycle);
    // Needed besides the full-range values, nearly all of which lie billions of years from year 0.
    for (int i = 0; i < 100000; ++i) values.push_back(near(random));
    for (const std::int64_t s : values) {
        ASSERT_EQ(Timestamp::SplitSeconds(s), detail::SplitSecondsStepwise(s)) << s;
    }
}

TEST(Timestamp, SubSecondPartsAndTheirCarries) {
    const struct {
        std::uint64_t fraction;
        std::uint16_t ms, us, ns;
    } cases[] = {
        {Timestamp(std::int64_t{0}, 0.9999999999).fraction, 999, 999, 999},
        {0xFFFFFFFFFFFFFFFFu, 999, 0, 0},  // FractionGet is 1.0: ms capped, not carried
        {0x8000000000000000u, 500, 0, 0},
        {0x0000400000000000u, 0, 3, 814},  // 2^-18 s = 3.814697265625 us, truncated
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Timestamp t(std::int64_t{0}, 0.0);
        // Written directly, because a double cannot carry all 64 bits: the all-ones value would
        // already arrive as 1.0.
        t.fraction = c.fraction;
        const TimestampParts p = t.Split();
        // The split does not carry into the second even where the fraction reads as 1.0; the
        // milliseconds stop at 999 instead.
        EXPECT_EQ(p.second, 0) << c.fraction;
        EXPECT_EQ(p.millisecond, c.ms) << c.fraction;
        EXPECT_EQ(p.microsecond, c.us) << c.fraction;
        EXPECT_EQ(p.nanosecond, c.ns) << c.fraction;
    }
    Timestamp top(std::int64_t{0}, 0.0);
    // Doubles just below 2^64 are 2048 apart. This value lies halfway, 1024 below the top, and the
    // tie rounds up to 1.0, while the value ending in F800 is a double itself and stays below.
    top.fraction = 0xFFFFFFFFFFFFFC00u;
    EXPECT_EQ(top.FractionGet(), 1.0);
    top.fraction = 0xFFFFFFFFFFFFF800u;
    EXPECT_LT(top.FractionGet(), 1.0);
}

TEST(Timestamp, FractionSettersKeepOrCarryTheSeconds) {
    // Set(s, f) keeps s and drops the whole part of f.
    EXPECT_EQ(Timestamp(std::int64_t{5}, 1.5), Timestamp(std::int64_t{5}, 0.5));
    // A negative fraction wraps within the second: -0.25 becomes 0.75 and the seconds stay 5, so
    // the time reads 5.75 and not 4.75.
    const Timestamp negative(std::int64_t{5}, -0.25);
    EXPECT_EQ(negative.seconds, 5);
    EXPECT_EQ(negative.fraction, 0xC000000000000000u);
    // FractionSet adds: 1.0 carries into the seconds, a negative fraction borrows.
    Timestamp t(std::int64_t{5}, 0.0);
    t.FractionSet(0.25);
    EXPECT_EQ(t, Timestamp(std::int64_t{5}, 0.25));
    // The old fraction is replaced, not added to: 5.25 becomes 5 + 1.0 = 6.0, not 6.25.
    t.FractionSet(1.0);
    EXPECT_EQ(t, Timestamp(std::int64_t{6}, 0.0));
    // From 6.0 this borrows a second: 6 - 0.25 is stored as 5 and 0.75.
    t.FractionSet(-0.25);
    EXPECT_EQ(t, Timestamp(std::int64_t{5}, 0.75));
    EXPECT_EQ(Timestamp(std::int64_t{5}, 0.75).FractionGet(), 0.75);
}

TEST(Timestamp, ToTmFromTheSplit) {
    const std::tm tm = Timestamp(1999, 12, 31, 23, 59, 59, 0.0).ToTm();
    EXPECT_EQ(tm.tm_year, 99);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 31);
    EXPECT_EQ(tm.tm_hour, 23);
    EXPECT_EQ(tm.tm_min, 59);
    EXPECT_EQ(tm.tm_sec, 59);
    // The weekday and the day of the year are left at 0, not computed; this date was a Friday.
    // Callers cannot rely on them.
    EXPECT_EQ(tm.tm_wday, 0);
    EXPECT_EQ(tm.tm_yday, 0);
    EXPECT_EQ(tm.tm_isdst, 0);
    EXPECT_EQ(Timestamp(tm), Timestamp(1999, 12, 31, 23, 59, 59, 0.0));
}

TEST(Timestamp, DefaultValueSplitsWrappedAndOrdersFirst) {
    const Timestamp unset;
    EXPECT_EQ(unset.seconds, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(unset.fraction, 0u);
    // The true year lies hundreds of billions of years back. Only its low 16 bits fit the field,
    // which gives -28675.
    EXPECT_EQ(unset.Split(), Parts(-28675, 1, 24, 8, 29, 52));
    EXPECT_EQ(unset.ToTm().tm_year, -28675 - 1900);
    // The largest values: the epoch sum overflows and the seconds are split as they are.
    const Timestamp last(std::numeric_limits<std::int64_t>::max(), 0.0);
    const CalendarFields direct = Timestamp::SplitSeconds(last.seconds);
    // The cast repeats the cut to 16 bits that Split makes on the year.
    EXPECT_EQ(last.Split().year, static_cast<std::int16_t>(direct.year));
    EXPECT_EQ(last.Split().second, direct.second);

    for (const Timestamp& set : {Timestamp(-20000, 1, 1, 0, 0, 0, 0.0), Timestamp(1904, 1, 1, 0, 0, 0, 0.0),
                                 Timestamp(0, 0, 0, 0, 0, 0, 0.0)}) {
        // The default holds the smallest seconds and a fraction of 0, so no other value can sort
        // before it.
        EXPECT_LT(unset, set);
        EXPECT_NE(unset, set);
        EXPECT_GT(set, unset);
    }
}

TEST(Timestamp, OrderIsSecondsSignedThenFractionUnsigned) {
    // Seconds -1 with 0.75 means a quarter second before zero. Its fraction is larger than that of
    // b, so the order fails if fractions are compared first or seconds as unsigned.
    const Timestamp a(std::int64_t{-1}, 0.75);
    const Timestamp b(std::int64_t{0}, 0.25);
    const Timestamp c(std::int64_t{0}, 0.5);  // fraction 0x8000..., above 0x4000... unsigned
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LE(b, b);
    EXPECT_GE(c, b);
    EXPECT_EQ(a.RawSecondsGet(), -1);
    EXPECT_EQ(a.RawFractionGet(), 0xC000000000000000u);
}

TEST(Timestamp, AbsoluteSecondsAsDouble) {
    const Timestamp t(1904, 1, 1, 0, 0, 10, 0.0);
    // The count runs from 0000-01-01, so it is kEpoch + 10. Whole numbers of this size are exact
    // in a double, which allows the comparison for equality.
    EXPECT_EQ(t.AbsoluteSecondsGet(), 60084288010.0);
    Timestamp back;
    back.AbsoluteSecondsSet(60084288010.0, 0.5);
    EXPECT_EQ(back, Timestamp(std::int64_t{10}, 0.5));
    // Far outside the 64-bit range, where a plain cast would be undefined; the seconds must stop
    // at the largest value.
    back.AbsoluteSecondsSet(1e30, 0.0);
    EXPECT_EQ(back.seconds, std::numeric_limits<std::int64_t>::max());
}

TEST(Timestamp, SystemTimeAndFileTime) {
    // The third value is the day of the week and the fourth the day. The 3 is wrong for this
    // Saturday on purpose of the check: it must not influence the date, and reading back gives 0.
    const SystemTime st{2012, 7, 3, 14, 9, 26, 53, 589};
    Timestamp t;
    t.SystemTimeSet(st);
    EXPECT_EQ(t.Split(), Parts(2012, 7, 14, 9, 26, 53, 589, 0, 0));
    const SystemTime back = t.SystemTimeGet();
    EXPECT_EQ(back.dayOfWeek, 0);
    EXPECT_EQ(back.milliseconds, 589);
    EXPECT_EQ(back.day, 14);

    Timestamp ft;
    ft.FileTimeSet(FileTime{0, 0});
    EXPECT_EQ(ft, Timestamp(1601, 1, 1, 0, 0, 0, 0.0));
    // 1904-01-01 00:00:00.0000001 and back, rounded to 100 ns.
    const std::uint64_t units = (60084288000ull - 50522659200ull) * 10000000ull + 1;
    // FileTime takes its low half first.
    ft.FileTimeSet(FileTime{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)});
    EXPECT_EQ(ft.seconds, 0);
    const FileTime round = ft.FileTimeGet();
    // One unit of 100 ns has no exact binary fraction, so cutting off instead of rounding could
    // lose it on the way back.
    EXPECT_EQ((std::uint64_t{round.high} << 32) | round.low, units);
    // Out of range saturates.
    const FileTime low = Timestamp().FileTimeGet();
    // The default time lies before 1601 and gives 0. The OR checks both halves at once, as the AND
    // below does for all bits set.
    EXPECT_EQ(low.low | low.high, 0u);
    const FileTime high = Timestamp(std::numeric_limits<std::int64_t>::max(), 0.0).FileTimeGet();
    EXPECT_EQ(high.low & high.high, 0xFFFFFFFFu);
}

TEST(Timestamp, OleDates) {
    // In a negative OLE date the whole part counts days back, but the fraction still counts
    // forward within that day: -1.25 is December 29 at 06:00, not December 28 at 18:00.
    const struct {
        double date;
        Timestamp expected;
    } cases[] = {
        {0.0, Timestamp(1899, 12, 30, 0, 0, 0, 0.0)},
        {2.5, Timestamp(1900, 1, 1, 12, 0, 0, 0.0)},
        {-1.25, Timestamp(1899, 12, 29, 6, 0, 0, 0.0)},
        {1.0 / 86400 * 0.6, Timestamp(1899, 12, 30, 0, 0, 1, 0.0)},  // rounded to the second
    };
    for (const auto& c : cases) {
        Timestamp t;
        t.OleDateSet(c.date);
        EXPECT_EQ(t, c.expected) << c.date;
    }
    EXPECT_EQ(Timestamp(1900, 1, 1, 12, 0, 0, 0.0).OleDateGet(), 2.5);
    EXPECT_EQ(Timestamp(1899, 12, 29, 6, 0, 0, 0.0).OleDateGet(), -1.25);
    // Starts from a valid time, so that the last check proves NaN resets the value and does not
    // merely leave it alone.
    Timestamp bad(std::int64_t{0}, 0.0);
    bad.OleDateSet(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(bad, Timestamp());
}

// Local time under a zone with daylight saving from the last Sunday of March to the last Sunday
// of October, given as a rule so that no time zone database is needed.
// The zone is set once for the suite: the Windows runtime does not recompute its daylight-saving
// dates when TZ is removed and set again.
class TimestampLocalTime : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* previous = std::getenv("TZ");
        hadZone_ = previous != nullptr;
        // Copied before the zone changes, since changing the environment may invalidate the
        // pointer from getenv.
        if (hadZone_) previous_ = previous;
        // The POSIX offset is what must be added to local time to reach UTC, so -1 means one hour
        // ahead of UTC.
        platform::TimeZoneSetForTest("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    static void TearDownTestSuite() {
        platform::TimeZoneSetForTest(hadZone_ ? previous_.c_str() : nullptr);
    }

private:
    // Tells an unset TZ from an empty one, which previous_ alone could not. Both are static
    // because the suite functions run without a fixture object.
    static inline bool hadZone_ = false;
    static inline std::string previous_;
};

TEST_F(TimestampLocalTime, TimeTRoundTripsInSummerAndWinter) {
    // 2021-07-01 10:00:00 UTC is 12:00 summer time; 2021-01-15 10:00:00 UTC is 11:00.
    const struct {
        std::int64_t utc;
        std::int32_t localHour;
    } cases[] = {{1625133600, 12}, {1610704800, 11}};
    for (const auto& c : cases) {
        Timestamp t;
        t.TimeTSet(c.utc);
        EXPECT_EQ(t.Split().hour, c.localHour) << c.utc;
        // The hour above shows that the value is stored as local time, so the way back must take
        // off the offset of that date: two hours in July, one in January.
        EXPECT_EQ(t.TimeTGet(), c.utc);
    }
}

TEST_F(TimestampLocalTime, LocalFileTimeUsesTheDatesOwnOffset) {
    const struct {
        Timestamp local;
        Timestamp utc;
    } cases[] = {
        {Timestamp(2021, 7, 1, 12, 0, 0, 0.25), Timestamp(2021, 7, 1, 10, 0, 0, 0.25)},
        {Timestamp(2021, 1, 15, 12, 0, 0, 0.0), Timestamp(2021, 1, 15, 11, 0, 0, 0.0)},
    };
    for (const auto& c : cases) {
        Timestamp t;
        // FileTimeGet only packs the fields, here a local time. LocalFileTimeSet takes them as
        // local and stores UTC, so noon becomes 10:00 in July and 11:00 in January; one fixed
        // offset would fail one of the cases.
        t.LocalFileTimeSet(c.local.FileTimeGet());
        EXPECT_EQ(t, c.utc);
    }
}

TEST(TimestampCompactText, WritesTheFixedDigitsIntoAnyBufferLength) {
    const Timestamp t(std::int16_t{2010}, std::int16_t{6}, std::int16_t{7}, std::int16_t{8},
                      std::int16_t{9}, std::int16_t{10}, std::int16_t{123}, std::int16_t{456},
                      std::int16_t{789});
    char16_t wide[30];
    t.CompactTextWrite(wide, 30);
    // The text has 4 + 5 * 2 + 3 * 3 = 23 digits. The remaining 7 units are filled with spaces,
    // and no terminating 0 is written.
    EXPECT_EQ(std::u16string(wide, 30), u"20100607080910123456789       ");
    // A short buffer gets only its length: nothing beyond is touched.
    char16_t shortBuffer[12];
    // The marker shows any write past the 8 units announced, although the array itself would have
    // room for 12.
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), u'#');
    t.CompactTextWrite(shortBuffer, 8);
    EXPECT_EQ(std::u16string(shortBuffer, 12), u"20100607####");
    // The year is clamped to four digits.
    char16_t early[23];
    Timestamp().CompactTextWrite(early, 23);
    EXPECT_EQ(std::u16string(early, 4), u"0000");
    Timestamp(12000, 1, 1, 0, 0, 0, 0.0).CompactTextWrite(early, 23);
    EXPECT_EQ(std::u16string(early, 4), u"9999");
}

TEST(TimestampCompactText, ReadsWithinTheLengthAndPadsShortFields) {
    const struct {
        std::u16string text;
        // Kept apart from the text, because the reader must stop here even when more digits follow
        // in memory.
        std::size_t length;
        Timestamp expected;
    } cases[] = {
        {u"20100607080910123456789", 23,
         Timestamp(std::int16_t{2010}, std::int16_t{6}, std::int16_t{7}, std::int16_t{8},
                   std::int16_t{9}, std::int16_t{10}, std::int16_t{123}, std::int16_t{456},
                   std::int16_t{789})},
        // Length 8 stops before the hour; "1" as hour field is "10" only within the length.
        {u"2010060712", 8, Timestamp(2010, 6, 7, 0, 0, 0, 0.0)},
        {u"2010060712", 9, Timestamp(2010, 6, 7, 10, 0, 0, 0.0)},
        // A NUL ends the text; month and day default to 1.
        {std::u16string(u"2010\0" u"0607", 9), 9, Timestamp(2010, 1, 1, 0, 0, 0, 0.0)},
        {u"201", 3, Timestamp(2010, 1, 1, 0, 0, 0, 0.0)},
        {u"2010061", 7, Timestamp(2010, 6, 10, 0, 0, 0, 0.0)},
        {u"20100607080910 5", 16, Timestamp(2010, 6, 7, 8, 9, 10, 0.0)},
    };
    for (const auto& c : cases) {
        Timestamp t;
        // Short fields are filled with zeros on the right: "201" is the year 2010 and a day of "1"
        // is the 10th. In the last case a space stands where the milliseconds begin, and the 5
        // behind it must not count.
        t.CompactTextRead(c.text.data(), c.length);
        EXPECT_EQ(t, c.expected) << std::string(c.text.begin(), c.text.end()) << " / " << c.length;
    }
    // Round trip through the text.
    const Timestamp original(std::int16_t{1987}, std::int16_t{12}, std::int16_t{31}, std::int16_t{23},
                             std::int16_t{59}, std::int16_t{58}, std::int16_t{1}, std::int16_t{20},
                             std::int16_t{300});
    char16_t text[23];
    original.CompactTextWrite(text, 23);
    Timestamp back;
    back.CompactTextRead(text, 23);
    // The parts are compared, not the raw values, because the text keeps nothing below a
    // nanosecond and the binary fractions may differ there.
    EXPECT_EQ(back.Split(), original.Split());
}

}  // namespace
}  // namespace oq::rgo
