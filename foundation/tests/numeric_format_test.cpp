/*
 * Exercises the format object from NumericFormatCreate: its reference count, its symbols and its
 * two ways of reading numbers. The Parse calls read one token from NUL-terminated text and report
 * where it ended, whereas the ParseN calls take a length and honour the separators and exponent
 * letter that were set. Each fixture test gets its own object, so symbols set in one do not reach
 * another. The free token conversions are held to the same results, and the last test makes
 * creation fail.
 */
#include "foundation/numeric_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "foundation/mem_alloc.h"
#include "platform/alloc.h"

namespace oq::util::conv {
namespace {

// A format released at the end of the test.
class NumericFormatTest : public ::testing::Test {
  protected:
    // Release returns the count that remains, so 0 shows that the test balanced each AddRef of its
    // own.
    void TearDown() override { EXPECT_EQ(format->Release(), 0u); }

    // GoogleTest builds a new fixture for each test, and this initialiser takes the one reference
    // that TearDown gives back.
    INumericFormat* format = NumericFormatCreate();
};

TEST_F(NumericFormatTest, DefaultsAndCounting) {
    EXPECT_EQ(format->DecimalSeparatorGet(), u'.');
    EXPECT_EQ(format->AddRef(), 2u);
    EXPECT_EQ(format->Release(), 1u);
}

TEST_F(NumericFormatTest, Float64ParseTokens) {
    // The end is an offset in units from the start of the text.
    struct Case {
        std::u16string text;
        double expect;
        std::size_t end;
    };
    // Special names are matched whole and by case: "INFX" and "nan" give 0, yet the end still
    // moves past the token. A token is cut at 60 units, so 70 ones read as 60 of them, about
    // 1.11e59.
    const Case cases[] = {
        {u"-INF", -std::numeric_limits<double>::infinity(), 4},
        {u"INF\t1", std::numeric_limits<double>::infinity(), 3},
        {u"INFX", 0.0, 4},
        {u"nan", 0.0, 3},
        {u"1e 5", 1.0, 2},  // the token ends at the blank
        {u"-2.5e-3\r\n", -0.0025, 7},
        {u"", 0.0, 0},
        {u"12\u01355", 1255.0, 4},  // units narrow to their low byte
        {std::u16string(70, u'1'), 1.1111111111111111e59, 60},
    };
    for (const auto& c : cases) {
        const char16_t* end = nullptr;
        EXPECT_EQ(format->Float64Parse(c.text.c_str(), end), c.expect);
        EXPECT_EQ(end - c.text.c_str(), static_cast<std::ptrdiff_t>(c.end));
    }
    // NaN compares unequal even to itself, so it cannot be a row of the table above.
    const char16_t text[] = u"NaN 5";
    const char16_t* end = nullptr;
    EXPECT_TRUE(std::isnan(format->Float64Parse(text, end)));
    EXPECT_EQ(end, text + 3);
}

TEST_F(NumericFormatTest, TranslatedParsesUseTheSymbols) {
    EXPECT_EQ(format->DecimalSeparatorSet(u','), u',');
    EXPECT_EQ(format->ThousandsSeparatorSet(u'.'), u'.');
    EXPECT_EQ(format->DecimalSeparatorGet(), u',');
    // With these symbols '.' is dropped and ',' marks the fraction, giving 1234.5. The first three
    // units, "1.2", therefore read as 12.
    const char16_t text[] = u"1.234,5";
    EXPECT_EQ(format->Float64ParseN(text, 7), 1234.5);
    EXPECT_EQ(format->Float64ParseN(text, 3), 12.0);
    EXPECT_EQ(format->Float64ParseN(text, 0), 0.0);
    const char16_t* end = nullptr;
    EXPECT_EQ(format->Float64Parse(text, end), 1.234);  // the token is not translated
    EXPECT_EQ(format->Float64ParseN(u"NaN", 3), 0.0);
    EXPECT_EQ(format->Int32ParseN(u"1.234.567", 9), 1234567);
    // The length counts separators too: 19 digits and 6 dots make 25 units.
    EXPECT_EQ(format->Int64ParseN(u"9.223.372.036.854.775.807", 25), INT64_MAX);
}

// Setting one case of the exponent letter makes the other work as well: after 'x' is set, "15X-1"
// reads as 15e-1, which is 1.5.
TEST_F(NumericFormatTest, ExponentLetterInBothCases) {
    EXPECT_EQ(format->ExponentCharSet(u'x'), u'x');
    EXPECT_EQ(format->Float64ParseN(u"15X-1", 5), 1.5);
    EXPECT_EQ(format->Float64ParseN(u"15x2", 4), 1500.0);
    EXPECT_EQ(format->Float64ParseN(u"15e2", 4), 1500.0);  // 'e' itself is still read by the core
    EXPECT_EQ(format->ExponentCharSet(u'\u00C4'), u'\u00C4');  // beyond ASCII: the platform's case
    EXPECT_EQ(format->Float64ParseN(u"2\u00E43", 3), 2000.0);
}

TEST_F(NumericFormatTest, IntegerTokens) {
    const char16_t* end = nullptr;
    EXPECT_EQ(format->Int32Parse(u"3000000000", end), INT32_MAX);
    EXPECT_EQ(format->Int32Parse(u"-3000000000", end), INT32_MIN);
    EXPECT_EQ(format->Int32Parse(u"+12x", end), 12);
    // Unlike TextToInt32, the token form does not skip leading blanks: the token is empty, so the
    // result is 0 and the end stays at the start.
    const char16_t blank[] = u" 12";
    EXPECT_EQ(format->Int32Parse(blank, end), 0);
    EXPECT_EQ(end, blank);
    EXPECT_EQ(format->Int32Parse(u"x", end), 0);
    EXPECT_EQ(format->Int64Parse(u"9223372036854775808", end), INT64_MAX);
    // The cast keeps the low 32 bits of the result. For 4294967296, which is 2^32, they are all
    // zero, where TextToUInt32 would saturate.
    EXPECT_EQ(static_cast<std::uint32_t>(format->UInt32Parse(u"-1", end)), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::uint32_t>(format->UInt32Parse(u"4294967296", end)), 0u);
    EXPECT_EQ(format->UInt64Parse(u"abc", end), 0u);
    EXPECT_EQ(format->UInt64Parse(u"-1", end), UINT64_MAX);
    const char16_t max[] = u"18446744073709551615 1";
    EXPECT_EQ(format->UInt64Parse(max, end), UINT64_MAX);
    EXPECT_EQ(end, max + 20);
}

// The free token conversions give the format's results and ends on one table.
TEST_F(NumericFormatTest, TokenParsesAgreeWithTheFormat) {
    // The rows cover special names, blanks, units whose low byte is a digit, values beyond 32 and
    // 64 bits, and tokens over 60 units. In the last row the 5 lies just past that cut.
    const std::u16string texts[] = {u"-INF",
                                    u"INF\t1",
                                    u"INFX",
                                    u"NaN 5",
                                    u"nan",
                                    u"1e 5",
                                    u"-2.5e-3\r\n",
                                    u"",
                                    u" 12",
                                    u"12\u01355",
                                    u"\u01312",
                                    u"+12x",
                                    u"x",
                                    u"0x10",
                                    u"-0",
                                    u"3000000000",
                                    u"-3000000000",
                                    u"9223372036854775808",
                                    u"18446744073709551615 1",
                                    u"-1",
                                    u"4294967297",
                                    std::u16string(70, u'1'),
                                    std::u16string(60, u'0') + u"5"};
    for (const std::u16string& text : texts) {
        const char16_t* formatEnd = nullptr;
        const char16_t* freeEnd = nullptr;
        // Comparing bit patterns lets NaN match NaN and keeps -0 distinct from 0, neither of which
        // == on doubles would do.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(format->Float64Parse(text.c_str(), formatEnd)),
                  std::bit_cast<std::uint64_t>(Float64TokenParse(text.c_str(), freeEnd)));
        EXPECT_EQ(formatEnd, freeEnd);
        EXPECT_EQ(format->Int32Parse(text.c_str(), formatEnd),
                  Int32TokenParse(text.c_str(), freeEnd));
        EXPECT_EQ(formatEnd, freeEnd);
        EXPECT_EQ(format->Int64Parse(text.c_str(), formatEnd),
                  Int64TokenParse(text.c_str(), freeEnd));
        // The unsigned 32-bit parse is held to the signed 64-bit reading, so 4294967297 is
        // expected whole, not reduced to 1.
        EXPECT_EQ(format->UInt32Parse(text.c_str(), formatEnd),
                  Int64TokenParse(text.c_str(), freeEnd));
        EXPECT_EQ(format->UInt64Parse(text.c_str(), formatEnd),
                  UInt64TokenParse(text.c_str(), freeEnd));
        EXPECT_EQ(formatEnd, freeEnd);
    }
}

TEST(NumericFormatCreate, AllocationFailureThrowsBadAllocation) {
    // The fault is armed before the call so that the first allocation made during creation is the
    // one that fails.
    platform::fault::AllocFailNth(1);
    try {
        NumericFormatCreate();
        // Reached only if creation returns normally; an exception of another type passes the
        // handler and GoogleTest reports it as a failure.
        ADD_FAILURE() << "nothing thrown";
    } catch (const rgo::BadAllocation& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

}  // namespace
}  // namespace oq::util::conv
