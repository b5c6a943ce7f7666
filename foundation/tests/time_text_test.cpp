/*
 * Checks that TimeFormatDefault and TimeParseDefault write and read times such as
 * 2005-03-04T05:06:07.25 and undo each other. The local Format and Parse wrap the two calls, so
 * that a test compares a finished text or a whole Timestamp. Many cases sit at the ends of a
 * second: the fraction is a 64-bit binary number, and one that reads as 1.0 as a double has to
 * move on to the next second. Text that is too short ends in a thrown code instead of a partly
 * read time.
 */
#include "foundation/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/host_error_code.h"
#include "foundation/string_base.h"
#include "foundation/timestamp.h"

namespace oq::util::conv {
namespace {

using rgo::Timestamp;

// The string must start empty, because TimeFormatDefault appends. Taking the length from the
// string, not from a terminator, would also reveal a stray 0 unit.
std::u16string Format(const Timestamp& time) {
    rgo::String out;
    TimeFormatDefault(time, out);
    return std::u16string(out.CStr(), out.Length());
}

Timestamp Parse(const char16_t* text) {
    Timestamp time;
    TimeParseDefault(text, time);
    return time;
}

// Sets the raw bits, since a value such as FFFFFFFFFFFFFBFF has more significant bits than a
// double can carry into the constructor. The caller's time is a copy and stays as it was.
Timestamp WithFraction(Timestamp time, std::uint64_t fraction) {
    time.fraction = fraction;
    return time;
}

TEST(TimeFormatDefault, CalendarTexts) {
    // Years are held within four digits: 12000 writes 9999, and the default value, far below that
    // range, writes -9999 while its other fields stay. Year and month 0 make a relative time, so
    // one day and 02:03:04 land on January 2.
    const struct {
        Timestamp time;
        const char16_t* text;
    } cases[] = {
        {Timestamp(2024, 3, 5, 7, 8, 9, 0.0), u"2024-03-05T07:08:09"},
        {Timestamp(44, 1, 1, 0, 0, 0, 0.5), u"0044-01-01T00:00:00.5"},
        {Timestamp(-44, 1, 1, 0, 0, 0, 0.0), u"-0044-01-01T00:00:00"},
        {Timestamp(-5, 6, 7, 8, 9, 10, 0.0), u"-0005-06-07T08:09:10"},
        {Timestamp(12000, 2, 29, 1, 2, 3, 0.0), u"9999-02-29T01:02:03"},
        {Timestamp(0, 0, 1, 2, 3, 4, 0.0), u"0000-01-02T02:03:04"},
        {Timestamp(), u"-9999-01-24T08:29:52"},
        {Timestamp(2005, 12, 31, 23, 59, 59, 0.25), u"2005-12-31T23:59:59.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.time), c.text);
    }
}

TEST(TimeFormatDefault, AppendsToTheString) {
    rgo::String out(u"x ");
    TimeFormatDefault(Timestamp(2024, 3, 5, 7, 8, 9, 0.0), out);
    EXPECT_EQ(std::u16string(out.CStr()), u"x 2024-03-05T07:08:09");
}

TEST(TimeFormatDefault, FractionDigitsAtTheEndsOfTheSecond) {
    const Timestamp last(2005, 12, 31, 23, 59, 59, 0.0);
    // One step of the fraction is 2^-64, about 5.4e-20, so its first nonzero digit is the 20th
    // decimal.
    EXPECT_EQ(Format(WithFraction(last, 1)), u"2005-12-31T23:59:59.000000000000000000054");
    EXPECT_EQ(Format(WithFraction(last, 0xFFFFFFFFFFFFFBFF)),
              u"2005-12-31T23:59:59.999999999999999888978");
}

// A fraction that reads as 1.0 names the next second, carried through minute, day and year;
// without this it would write the second before ("…:59" with the fraction cut to nothing).
TEST(TimeFormatDefault, WholeSecondFractionCarriesIntoTheNextSecond) {
    const Timestamp last(2005, 12, 31, 23, 59, 59, 0.0);
    // FFFFFFFFFFFFFC00 is the smallest fraction that rounds to 1.0 as a double; the one just below
    // it, used in the test above, still writes nines.
    EXPECT_EQ(Format(WithFraction(last, 0xFFFFFFFFFFFFFC00)), u"2006-01-01T00:00:00");
    EXPECT_EQ(Format(WithFraction(last, UINT64_MAX)), u"2006-01-01T00:00:00");

    // At the largest second there is no next one to carry into: adding 1 would overflow. The text
    // must be the same as without a fraction.
    Timestamp top;
    top.seconds = INT64_MAX;
    top.fraction = UINT64_MAX;
    Timestamp whole;
    whole.seconds = INT64_MAX;
    whole.fraction = 0;
    EXPECT_EQ(Format(top), Format(whole));
}

TEST(TimeParseDefault, FieldsFractionAndSign) {
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07.25"), Timestamp(2005, 3, 4, 5, 6, 7, 0.25));
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07Z"), Timestamp(2005, 3, 4, 5, 6, 7, 0.0));
    // Neither a 'Z' nor an offset shifts the time; the fields are taken as written.
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07+01:00"), Timestamp(2005, 3, 4, 5, 6, 7, 0.0));
    EXPECT_EQ(Parse(u"-0044-01-01T00:00:00"), Timestamp(-44, 1, 1, 0, 0, 0, 0.0));
    // No relative-time rule: month 0 reads as January.
    EXPECT_EQ(Parse(u"0000-00-05T00:00:00"), Timestamp(0, 1, 5, 0, 0, 0, 0.0));
}

TEST(TimeParseDefault, ShortTextThrowsTheBareHostCode) {
    // A sign does not count toward the length: the negative text has 19 characters, as many as a
    // complete positive one, yet lacks a digit of its seconds. The last text is long enough but
    // has a space where the 'T' belongs.
    for (const char16_t* text : {u"2005-03-04", u"2005-03-04T05:06:0", u"", u"-2005-03-04T05:06:0",
                                 u"2005-03-04 05:06:07"}) {
        try {
            Timestamp time;
            TimeParseDefault(text, time);
            ADD_FAILURE() << "nothing thrown";
        } catch (DataCache::cErrCodeVq code) {
            EXPECT_EQ(code, 71u);
        }
    }
    Timestamp time;
    EXPECT_THROW(TimeParseDefault(nullptr, time), DataCache::cErrCodeVq);
}

// Only '.' and the digits after it make the fraction: an exponent would move the time by
// minutes ('.5e3') or saturate it into garbage ('.5e999').
TEST(TimeParseDefault, FractionIgnoresAnExponent) {
    const Timestamp half(2005, 3, 4, 5, 6, 7, 0.5);
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07.5e3"), half);
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07.5e999"), half);
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07.5E-2"), half);
    // A point without digits is accepted and means a fraction of 0.
    EXPECT_EQ(Parse(u"2005-03-04T05:06:07."), Timestamp(2005, 3, 4, 5, 6, 7, 0.0));
}

TEST(TimeParseDefault, LongFractionRuns) {
    // Leading zeros count, however many there are.
    std::u16string text = u"2005-03-04T05:06:07.";
    text.append(100, u'0');
    text += u"5";
    // The value is 5e-101, far below the smallest step of 2^-64, so it becomes 0. Dropping the
    // zeros would read it as .5.
    const Timestamp tiny = Parse(text.c_str());
    EXPECT_EQ(tiny.seconds, Timestamp(2005, 3, 4, 5, 6, 7, 0.0).seconds);
    EXPECT_EQ(tiny.fraction, 0u);

    text = u"2005-03-04T05:06:07.";
    text.append(40, u'0');
    text += u"1";
    // The zeros behind the 1 make a run of 341 digits but must not change its value of 1e-41.
    text.append(300, u'0');
    text += u"e5";
    EXPECT_EQ(Parse(text.c_str()).fraction, 0u);

    // Seventeen nines read as 1.0, which carries into the next second.
    EXPECT_EQ(Parse(u"2005-12-31T23:59:59.99999999999999999"),
              Timestamp(2006, 1, 1, 0, 0, 0, 0.0));
}

TEST(TimeText, WriteReadRoundTrips) {
    // Sums of powers of two have finite decimal texts, so exact equality can be asked for. 2^-20
    // needs 20 decimals, which fit in the 21 the writer can give.
    const double fractions[] = {0.0, 0.5, 0.25, 0.125, std::ldexp(1.0, -20), 0.75 + 0.0625};
    // Years beyond -9999 and 9999 are clamped when written and could not come back.
    const std::int32_t years[] = {2024, 1, 0, -1, -44, -5, -9999, 9999, 1904};
    for (std::int32_t year : years) {
        for (double fraction : fractions) {
            const Timestamp time(year, 7, 31, 23, 59, 58, fraction);
            const std::u16string text = Format(time);
            EXPECT_EQ(Parse(text.c_str()), time) << std::string(text.begin(), text.end());
        }
    }
    // Writes as 0000-01-02T02:03:04. Read back as a plain date, that names the same second.
    const Timestamp relative(0, 0, 1, 2, 3, 4, 0.0);
    EXPECT_EQ(Parse(Format(relative).c_str()), relative);
}

}  // namespace
}  // namespace oq::util::conv
