#include "foundation/time_format.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/mem_alloc.h"
#include "platform/alloc.h"

namespace oq::util::conv {
namespace {

// Holds a format for one test and releases it.
class Format {
public:
    explicit Format(ITimeFormat* created) : format(created) {}
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
    ~Format() { EXPECT_EQ(format->Release(), 0u); }

    std::u16string Write(const TimeRecord& record) {
        rgo::String out(u"old text");
        format->Format(out, record);
        return std::u16string(out.CStr(), out.Length());
    }
    TimeRecord Read(const char16_t* text) {
        TimeRecord record{9, 9, 9, 9, 9, 9, 9.0};
        format->Parse(record, rgo::String(text));
        return record;
    }
    ITimeFormat* operator->() { return format; }

private:
    ITimeFormat* format;
};

TimeRecord Clock(std::int32_t hour, std::int32_t minute = 0, std::int32_t second = 0,
                 double fraction = 0.0) {
    return TimeRecord{0, 0, 0, hour, minute, second, fraction};
}

TEST(TimeFormat, DelimitedPatternRoundTrip) {
    Format format(TimeFormatCreate(u"YYYY-MM-DD hh:mm:ss"));
    const TimeRecord record{2005, 3, 4, 5, 6, 7, 0.0};
    EXPECT_EQ(format.Write(record), u"2005-03-04 05:06:07");
    EXPECT_EQ(format.Read(u"2005-03-04 05:06:07"), record);
    // Missing fields stay 0.
    EXPECT_EQ(format.Read(u"2005-03"), (TimeRecord{2005, 3, 0, 0, 0, 0, 0.0}));
}

TEST(TimeFormat, TwoDigitYears) {
    Format format(TimeFormatCreate(u"YY"));
    EXPECT_EQ(format.Write(TimeRecord{1999, 0, 0, 0, 0, 0, 0.0}), u"99");
    EXPECT_EQ(format.Write(TimeRecord{-5, 0, 0, 0, 0, 0, 0.0}), u"-5");
    EXPECT_EQ(format.Read(u"99").year, 1999);
    EXPECT_EQ(format.Read(u"05").year, 2005);
    EXPECT_EQ(format.Read(u"100").year, 2000);
    EXPECT_EQ(format.Read(u"101").year, 101);

    // Other lengths write the whole year, padded in front of the sign.
    Format four(TimeFormatCreate(u"YYYY"));
    EXPECT_EQ(four.Write(TimeRecord{-5, 0, 0, 0, 0, 0, 0.0}), u"00-5");
    EXPECT_EQ(four.Read(u"99").year, 99);
}

TEST(TimeFormat, TwelveHourClock) {
    Format format(TimeFormatCreate(u"hh:mm PP"));
    EXPECT_EQ(format.Write(Clock(0)), u"12:00 AM");
    EXPECT_EQ(format.Write(Clock(12)), u"12:00 PM");
    EXPECT_EQ(format.Write(Clock(13)), u"01:00 PM");
    EXPECT_EQ(format.Write(Clock(23, 59)), u"11:59 PM");
    EXPECT_EQ(format.Read(u"12:30 AM"), Clock(0, 30));
    EXPECT_EQ(format.Read(u"01:30 PM"), Clock(13, 30));
    EXPECT_EQ(format.Read(u"12:30 PM"), Clock(12, 30));
}

TEST(TimeFormat, AmPmRunForms) {
    const struct {
        const char16_t* pattern;
        const char16_t* morning;
        const char16_t* evening;
    } cases[] = {
        {u"hh P", u"01 A", u"01 P"},         {u"hh p", u"01 a", u"01 p"},
        {u"hh Pp", u"01 Am", u"01 Pm"},      {u"hh PP", u"01 AM", u"01 PM"},
        {u"hh PPpp", u"01 A.m.", u"01 P.m."}, {u"hh PpPp", u"01 A.M.", u"01 P.M."},
        {u"hh pPp", u"01 aM", u"01 pM"},
    };
    for (const auto& c : cases) {
        Format format(TimeFormatCreate(c.pattern));
        EXPECT_EQ(format.Write(Clock(1)), c.morning);
        EXPECT_EQ(format.Write(Clock(13)), c.evening);
    }
}

TEST(TimeFormat, AdjacentFieldsParseFixedWidth) {
    Format format(TimeFormatCreate(u"hhmmss"));
    EXPECT_EQ(format.Read(u"053007"), Clock(5, 30, 7));
    // A last piece shorter than its run is dropped.
    EXPECT_EQ(format.Read(u"05300"), Clock(5, 30));
    EXPECT_EQ(format.Write(Clock(5, 30, 7)), u"053007");

    // An AM/PM run right after a field does not make the pattern fixed-width.
    Format marker(TimeFormatCreate(u"hhPP"));
    EXPECT_EQ(marker.Read(u"05PM").hour, 17);
}

TEST(TimeFormat, LiteralsOnlyBetweenFields) {
    Format format(TimeFormatCreate(u"<<hh:mm>>"));
    EXPECT_EQ(format.Write(Clock(5, 6)), u"05:06");
    Format fraction(TimeFormatCreate(u"ss.fff h"));
    EXPECT_EQ(fraction.Write(Clock(4, 0, 7, 0.5)), u"07.500 4");
}

// A literal matching the first run has no token before it: the token list must not be resized
// to "index - 1" there, which would wrap to a huge size.
TEST(TimeFormat, LeadingLiteralParses) {
    Format format(TimeFormatCreate(u"[hh:mm]"));
    EXPECT_EQ(format.Read(u"[05:30]"), Clock(5, 30));
}

TEST(TimeFormat, FractionDigits) {
    Format format(TimeFormatCreate(u"ss.fff"));
    const struct {
        double fraction;
        const char16_t* text;
    } cases[] = {
        {0.12345, u"07.1234"}, {0.123, u"07.123"},  {0.5, u"07.500"},
        {0.0, u"07.000"},      {2.25, u"07.250"},
        // Rounded to "1.0000000000" the digits would be "000" beside the same second.
        {0.99999999996, u"07.9999"}, {0.99999999999999989, u"07.9999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format.Write(Clock(0, 0, 7, c.fraction)), c.text) << c.fraction;
    }
    EXPECT_EQ(format.Read(u"07.25").fraction, 0.25);
    EXPECT_EQ(format.Read(u"07.25").second, 7);
}

TEST(TimeFormat, LocalizedLetters) {
    // German letters: J(ahr) M T(ag) S(tunde) m s f.
    Format format(TimeFormatCreateLocalized(u"TT.MM.JJJJ SS:mm", u"JMTSmsf"));
    const TimeRecord record{2005, 3, 4, 5, 6, 0, 0.0};
    EXPECT_EQ(format.Write(record), u"04.03.2005 05:06");
    EXPECT_EQ(format.Read(u"04.03.2005 05:06"), record);
}

TEST(TimeFormat, CountsAndTextForms) {
    Format format(TimeFormatCreate(u"hh"));
    EXPECT_EQ(format->AddRef(), 2u);
    EXPECT_EQ(format->Release(), 1u);
    EXPECT_TRUE(format->PatternSet(u"mm"));
    rgo::String out;
    EXPECT_EQ(std::u16string(format->FormatText(out, Clock(0, 42)).CStr()), u"42");
    TimeRecord record{};
    EXPECT_EQ(format->ParseText(record, u"17").minute, 17);
    const std::uint32_t length = 1;
    EXPECT_EQ(format->ParseBuffer(record, u"17", length).minute, 1);
}

TEST(TimeFormat13, CompatibleRules) {
    Format format(TimeFormat13Create(u"YY hh PP"));
    // Whole year, 24-hour clock, and P is literal text.
    EXPECT_EQ(format.Write(TimeRecord{1999, 0, 0, 13, 0, 0, 0.0}), u"1999 13");
    EXPECT_EQ(format.Read(u"99 05").year, 99);
    EXPECT_EQ(format.Read(u"99 05").hour, 5);

    // Runs are one repeated character, so "Pp" is two literal runs after the last field.
    Format mixed(TimeFormat13Create(u"hhPp"));
    EXPECT_EQ(mixed.Write(Clock(13)), u"13");
    Format fixed(TimeFormat13Create(u"YYYYMMDD"));
    EXPECT_EQ(fixed.Read(u"20050304"), (TimeRecord{2005, 3, 4, 0, 0, 0, 0.0}));

    // Seven localized letters: the eighth and ninth do not map.
    Format localized(TimeFormat13CreateLocalized(u"SS xy", u"JMTSmsfxy"));
    EXPECT_EQ(localized.Write(Clock(5)), u"05");
}

// A second hour run adds to the hour; the compatible format sets it.
TEST(TimeFormat13, HourRunsSetTheHour) {
    Format current(TimeFormatCreate(u"hh:hh"));
    EXPECT_EQ(current.Read(u"05:07").hour, 12);
    Format compatible(TimeFormat13Create(u"hh:hh"));
    EXPECT_EQ(compatible.Read(u"05:07").hour, 7);
}

TEST(TimeFormatCreate, AllocationFailureThrowsBadAllocation) {
    const rgo::String pattern(u"hh:mm");
    for (std::uint32_t nth = 1; nth <= 3; ++nth) {
        platform::fault::AllocReset();
        platform::fault::AllocFailNth(nth);
        try {
            ITimeFormat* format = TimeFormatCreate(pattern);
            format->Release();
            ADD_FAILURE() << "nothing thrown at allocation " << nth;
        } catch (const rgo::BadAllocation& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
    }
    platform::fault::AllocReset();
    platform::fault::AllocFailNth(1);
    EXPECT_THROW(TimeFormat13Create(pattern), rgo::BadAllocation);
}

}  // namespace
}  // namespace oq::util::conv
