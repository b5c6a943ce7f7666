/*
 * Checks the conversions between narrow and wide text: the lookup of locale names, the converted
 * units on each platform, and the errors for unknown names, failing system calls and exhausted
 * memory. Most tests go through Narrow or Wide, which convert a whole view and pass the result to
 * Text, where the terminator is checked and the units are copied out. The fault tests arm a
 * failure just before the conversion that must meet it. Function name and line are part of the
 * expected result, since the exceptions carry them as their location.
 */
#include "foundation/code_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/os_error.h"
#include "foundation/tests/expect_thrown.h"
#include "platform/alloc.h"
#include "platform/code_page.h"
#include "platform/testing/ansi_code_page.h"

namespace oq::rgo::osdep {
namespace {

using exception::InvalidLocale;
using testing::ExpectBadAllocationOnNextAllocation;
using testing::ExpectThrownAt;

// Reads the unit at `end`, which must be a terminator inside the array, and takes the length from
// `end`, so a stray zero within the text would show up in the comparison.
template <class Unit>
std::basic_string<Unit> Text(const ConvertedText<Unit>& converted) {
    EXPECT_EQ(*converted.end, 0);
    return std::basic_string<Unit>(converted.text.get(), converted.end);
}

// A view made from a plain literal ends at its first zero, so texts with zeros inside cannot be
// tested through this helper or Wide.
std::string Narrow(std::u16string_view units, const char* locale) {
    return Text(WideToAnsi(units.data(), units.data() + units.size(), locale));
}

std::u16string Wide(std::string_view bytes, const char* locale) {
    return Text(AnsiToWide(bytes.data(), bytes.data() + bytes.size(), locale));
}

TEST(CodePage, LocaleNamesAreComparedExactly) {
    EXPECT_EQ(GetCodePageID(""), 0u);
    EXPECT_EQ(GetCodePageID("US-ASCII"), 20127u);
    EXPECT_EQ(GetCodePageID("cp932"), 932u);
    // Each name misses a known one narrowly or is unknown: other case, a trailing blank, or one
    // digit too many, which a comparison by prefix would accept.
    for (const char* name : {"us-ascii", "UTF-8", "US-ASCII ", "CP932", "cp9320"}) {
        ExpectThrownAt<InvalidLocale>([&] { GetCodePageID(name); }, "_GetCodePageID", 58);
    }
}

TEST(CodePage, TheCodePageIsLookedUpBeforeTheEmptyRange) {
    const char16_t* none = u"";
    EXPECT_EQ(Text(WideToAnsi(none, none, "cp932")), "");
    EXPECT_EQ(Text(AnsiToWide("", "", "cp932")), u"");
    ExpectThrownAt<InvalidLocale>([&] { WideToAnsi(none, none, "us-ascii"); }, "_GetCodePageID",
                                  58);
    ExpectThrownAt<InvalidLocale>([&] { AnsiToWide("", "", "us-ascii"); }, "_GetCodePageID", 58);
    // The literal 0 selects the form with a count, not the one with two pointers. A count of 0
    // needs no conversion, yet the unknown locale is still reported.
    ExpectThrownAt<InvalidLocale>([&] { AnsiToWide("abc", 0, "x"); }, "_GetCodePageID", 58);
}

// Code page 0 is UTF-8 on POSIX; on Windows the process code page, 1252 in the test lane.
TEST(CodePage, AnsiIsUtf8WithSurrogatePairsAndReplacement) {
    OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE();
#ifdef _WIN32
    // Code page 1252 holds the euro sign as 80 and U+00E9 as E9; U+4E2D has no place in it and
    // becomes '?'.
    EXPECT_EQ(Narrow(u"a\u20AC\u00E9\u4E2D", ""), "a\x80\xE9?");
    // No best fit: U+0141 becomes '?' and cannot turn into "L", naming another file.
    EXPECT_EQ(Narrow(u"\u0141odz", ""), "?odz");
    EXPECT_EQ(Narrow(u"\xD800", ""), "?");
    EXPECT_EQ(Narrow(u"\xD83D\xDE00", ""), "??");
    EXPECT_EQ(Wide("\xFF", ""), u"\u00FF");
    // The bytes that are UTF-8 in the other branch are read one by one here: eight bytes give
    // eight units.
    EXPECT_EQ(Wide("a\xE2\x82\xAC\xF0\x9F\x98\x80", ""),
              u"a\u00E2\u201A\u00AC\u00F0\u0178\u02DC\u20AC");
#else
    EXPECT_EQ(Narrow(u"a\u20AC\u00E9\u4E2D", ""), "a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD");
    // No best fit: U+0141 stays itself and cannot turn into "L", naming another file.
    EXPECT_EQ(Narrow(u"\u0141odz", ""), "\xC5\x81odz");
    // A surrogate without its partner becomes U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(Narrow(u"\xD800", ""), "\xEF\xBF\xBD");
    // The pair is joined before encoding: 10000 + (3D << 10) + 200 is 1F600 in hex, which takes
    // four bytes.
    EXPECT_EQ(Narrow(u"\xD83D\xDE00", ""), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Wide("\xFF", ""), u"\uFFFD");
    EXPECT_EQ(Wide("a\xE2\x82\xAC\xF0\x9F\x98\x80", ""), u"a\u20AC\xD83D\xDE00");
#endif
}

TEST(CodePage, AFailedSystemCallThrowsWinErrorAtItsLine) {
    // The measuring call is the first from now, the converting call the second; a partial array
    // is released (LeakSanitizer sees it otherwise).
    const std::u16string_view units = u"abc";
    const std::string_view bytes = "abc";
    // Each direction makes two system calls, and each call has its own throw line, so the line
    // shows which of the two failed.
    const struct {
        std::uint32_t nth, narrowLine, wideLine;
    } cases[] = {{1, 166, 148}, {2, 176, 158}};
    for (const auto& c : cases) {
        platform::fault::CodePageFailNth(c.nth);
        ExpectThrownAt<WinError>([&] { WideToAnsi(units.data(), units.data() + 3, ""); },
                                 "WideToAnsi", c.narrowLine);
        // Armed again because the failure set above was used up by WideToAnsi.
        platform::fault::CodePageFailNth(c.nth);
        // Caught by hand, as ExpectThrownAt does not look at the native error code.
        try {
            AnsiToWide(bytes.data(), bytes.data() + 3, "cp932");
            ADD_FAILURE() << "nothing thrown";
        } catch (const WinError& e) {
            EXPECT_EQ(e.NativeCode(), 1113u);
            EXPECT_STREQ(e.File(), "AnsiToWide");
            EXPECT_EQ(e.Line(), c.wideLine);
        }
    }
    EXPECT_EQ(Narrow(u"abc", ""), "abc");  // the seam fails one call only
}

// The arrays come from the library's allocator: running out of memory reads "bad allocation",
// on the system path and on the code-page-free one alike.
TEST(CodePage, ExhaustedMemoryThrowsBadAllocation) {
    const std::u16string_view units = u"abc";
    const std::string_view bytes = "abc";
    // The last entry converts an empty range: it must allocate too, because even an empty result
    // has a terminator.
    const std::function<void()> conversions[] = {
        [&] { WideToAnsi(units.data(), units.data() + 3, ""); },
        [&] { AnsiToWide(bytes.data(), bytes.data() + 3, "US-ASCII"); },
        [&] { NarrowUnits(units.data(), units.data() + 3, ""); },
        [&] { WidenBytes(bytes.data(), bytes.data() + 3, ""); },
        [&] { WideToAnsi(units.data(), units.data(), ""); },
    };
    // The helper takes its action by value and arms the failure afterwards, so copying the
    // std::function cannot use it up.
    for (const auto& convert : conversions) ExpectBadAllocationOnNextAllocation(convert);
}

TEST(CodePage, UsAsciiAndShiftJis) {
    EXPECT_EQ(Narrow(u"A\u4E00", "US-ASCII"), "A?");
#ifdef _WIN32
    // 82 with the high bit cleared is 02.
    EXPECT_EQ(Wide("A\x82", "US-ASCII"), u"A\x02");  // Windows drops the high bit
#else
    EXPECT_EQ(Wide("A\x82", "US-ASCII"), u"A?");
#endif
    // One wide unit becomes two bytes, and the line below turns the two bytes back into one unit.
    EXPECT_EQ(Narrow(u"\u3042", "cp932"), "\x82\xA0");
    EXPECT_EQ(Wide("\x82\xA0", "cp932"), u"\u3042");
}

TEST(CodePage, ConvenienceForms) {
    OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE();
    // The macro supplies the platform's own bytes for U+00E9, so the expected length differs:
    // three bytes in code page 1252, five in UTF-8.
    const std::string_view ete = OQ_ANSI_SMALL_E_ACUTE "t" OQ_ANSI_SMALL_E_ACUTE;
    ConvertedText<char> narrow = WideToAnsi(u"\u00E9t\u00E9", "");
    EXPECT_EQ(narrow.end - narrow.text.get(), static_cast<std::ptrdiff_t>(ete.size()));
    EXPECT_EQ(Text(narrow), ete);
    EXPECT_EQ(Text(AnsiToWide(OQ_ANSI_SMALL_E_ACUTE "t" OQ_ANSI_SMALL_E_ACUTE, "")),
              u"\u00E9t\u00E9");
    const std::u16string_view units = u"abc";
    // The array forms return no end, so the terminator is the only mark of the length. Converting
    // two of three units shows that it is written by the conversion and not taken from the source.
    EXPECT_STREQ(WideToAnsiArray(units.data(), units.data() + 2, "").get(), "ab");
    const std::string_view bytes = "abc";
    const auto wide = AnsiToWideArray(bytes.data(), bytes.data() + 2, "");
    EXPECT_EQ(std::u16string(wide.get()), u"ab");
    // At most n bytes, stopping at the first NUL; n < 1 gives an empty text.
    EXPECT_EQ(Text(AnsiToWide("abcdef", 2, "")), u"ab");
    EXPECT_EQ(Text(AnsiToWide("ab\0cd", 5, "")), u"ab");
    EXPECT_EQ(Text(AnsiToWide("abc", 0, "")), u"");
    EXPECT_EQ(Text(AnsiToWide("abc", -1, "")), u"");
    EXPECT_EQ(Text(WideToAnsi(nullptr, "")), "");
}

TEST(CodePage, CodePageFreePairTakesLowBytes) {
    const std::u16string_view units = u"A\u00FF\u0100\u4E00";
    // Units up to FF keep their value as one byte; U+0100 becomes '?' and is not cut to its low
    // byte 00.
    EXPECT_EQ(Text(NarrowUnits(units.data(), units.data() + units.size(), "")), "A\xFF??");
    // The name US-ASCII does not narrow the range to seven bits in this pair: FF still passes.
    EXPECT_EQ(Text(NarrowUnits(units.data(), units.data() + 2, "US-ASCII")), "A\xFF");
    const std::string_view bytes = "A\xFF\x80";
    // Bytes widen as unsigned values, so FF gives 00FF and not FFFF where char is signed.
    EXPECT_EQ(Text(WidenBytes(bytes.data(), bytes.data() + bytes.size(), "")), u"A\u00FF\u0080");
    EXPECT_EQ(Text(WidenBytes(bytes.data(), bytes.data(), "US-ASCII")), u"");
    // cp932 is a name GetCodePageID knows, so this refusal is the pair's own, and it comes even
    // for an empty range. The location names WideToAnsi, not NarrowUnits.
    ExpectThrownAt<InvalidLocale>([&] { NarrowUnits(units.data(), units.data(), "cp932"); },
                                  "WideToAnsi", 57);
    ExpectThrownAt<InvalidLocale>([&] { WidenBytes(bytes.data(), bytes.data(), "cp932"); },
                                  "AnsiToWide", 57);
}

}  // namespace
}  // namespace oq::rgo::osdep
