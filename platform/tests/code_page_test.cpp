#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/last_error.h"
#include "platform/testing/ansi_code_page.h"

namespace oq::platform {
namespace {

// Measures, then converts into a buffer of exactly the measured size.
std::string Narrow(std::uint32_t codePage, std::u16string_view text) {
    const int length = static_cast<int>(text.size());
    const int needed = ToNarrow(codePage, text.data(), length, nullptr, 0);
    EXPECT_GT(needed, 0);
    std::string out(static_cast<std::size_t>(needed), '\0');
    EXPECT_EQ(ToNarrow(codePage, text.data(), length, out.data(), needed), needed);
    return out;
}

std::u16string Wide(std::uint32_t codePage, std::string_view text) {
    const int length = static_cast<int>(text.size());
    const int needed = ToWide(codePage, text.data(), length, nullptr, 0);
    EXPECT_GT(needed, 0);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    EXPECT_EQ(ToWide(codePage, text.data(), length, out.data(), needed), needed);
    return out;
}

// Code page 0 is UTF-8 on POSIX; on Windows it is the process code page, 1252 in the test lane,
// which writes '?' for what it lacks (no best fit) and reads every byte as one unit.
constexpr bool kAnsiIsUtf8 = oq::testing::kExpectedAnsiCodePage == 65001;

// 65001 is UTF-8 on every system, whatever the process code page: pairs take four bytes and an
// invalid byte reads as U+FFFD.
TEST(PlatformCodePage, Utf8CodePageOnEverySystem) {
    EXPECT_EQ(Narrow(kCodePageUtf8, u"a\u20AC\u00E9\U0001F600"),
              "a\xE2\x82\xAC\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Wide(kCodePageUtf8, "x\xC3\xA9"), u"x\u00E9");
    EXPECT_EQ(Wide(kCodePageUtf8, "a\xFF"), u"a\uFFFD");
}

TEST(PlatformCodePage, AnsiIsUtf8WithPairsAndReplacement) {
    OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE();
    struct Case {
        std::u16string_view units;
        std::string_view utf8, cp1252;
    };
    const Case cases[] = {
        {u"a\u20AC\u00E9\u4E2D", "a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD", "a\x80\xE9?"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "??"},
        {u"\xD800", "\xEF\xBF\xBD", "?"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", "??"},  // reversed
        {u"x\xD83D", "x\xEF\xBF\xBD", "x?"},                  // pair cut by the length
        {std::u16string_view(u"a\0b", 3), std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Narrow(kCodePageAnsi, c.units), kAnsiIsUtf8 ? c.utf8 : c.cp1252) << c.utf8;
    }
}

TEST(PlatformCodePage, AnsiDecodesUtf8AndReplacesEachIllFormedPart) {
    OQ_SKIP_UNLESS_EXPECTED_ANSI_CODE_PAGE();
    struct Case {
        std::string_view bytes;
        std::u16string_view utf8, cp1252;
    };
    const Case cases[] = {
        {"a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD", u"a\u20AC\u00E9\u4E2D",
         u"a\u00E2\u201A\u00AC\u00C3\u00A9\u00E4\u00B8\u00AD"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", u"\u00F0\u0178\u02DC\u20AC"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", u"\u00F4\u008F\u00BF\u00BF"},
        {"\xFF", u"\uFFFD", u"\u00FF"},
        {"\x80z", u"\uFFFDz", u"\u20ACz"},
        {"\xC0\x80", u"\uFFFD\uFFFD", u"\u00C0\u20AC"},                  // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\u00ED\u00A0\u20AC"},  // an encoded surrogate
        {"\xE2\x82", u"\uFFFD", u"\u00E2\u201A"},                        // cut at the end
        {"\xE2\x82z", u"\uFFFDz", u"\u00E2\u201Az"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
         u"\u00F4\u0090\u20AC\u20AC"},  // above U+10FFFF
        {"\xEF\xBF\xBD", u"\uFFFD", u"\u00EF\u00BF\u00BD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wide(kCodePageAnsi, c.bytes), kAnsiIsUtf8 ? c.utf8 : c.cp1252) << c.bytes;
    }
}

TEST(PlatformCodePage, UsAsciiWritesQuestionMarks) {
    EXPECT_EQ(Narrow(kCodePageUsAscii, u"A~\u4E00\u00FF"), "A~??");
    // Windows reads a byte above 7F without its high bit.
#ifdef _WIN32
    EXPECT_EQ(Wide(kCodePageUsAscii, "A~\xFF"), u"A~\x7F");
#else
    EXPECT_EQ(Wide(kCodePageUsAscii, "A~\xFF"), u"A~?");
#endif
}

TEST(PlatformCodePage, ShiftJisThroughIcu) {
    EXPECT_EQ(Narrow(kCodePageShiftJis, u"A\u3042"), "A\x82\xA0");
    EXPECT_EQ(Narrow(kCodePageShiftJis, u"\u00E9"), "?");
    EXPECT_EQ(Wide(kCodePageShiftJis, "A\x82\xA0"), u"A\u3042");
}

TEST(PlatformCodePage, FailuresSetTheLastError) {
    char out[4];
    char16_t wide[4];
    LastErrorSet(0);
    EXPECT_EQ(ToNarrow(1252, u"a", 1, out, 4), 0);
    EXPECT_EQ(LastErrorGet(), kErrorInvalidParameter);
    LastErrorSet(0);
    EXPECT_EQ(ToWide(437, "a", 1, wide, 4), 0);
    EXPECT_EQ(LastErrorGet(), kErrorInvalidParameter);
    LastErrorSet(0);
    EXPECT_EQ(ToNarrow(kCodePageAnsi, u"a", -1, out, 4), 0);
    EXPECT_EQ(LastErrorGet(), kErrorInvalidParameter);
    for (std::uint32_t codePage : {kCodePageAnsi, kCodePageShiftJis}) {
        LastErrorSet(0);
        // Too long in every code page, also where each unit takes one byte.
        EXPECT_EQ(ToNarrow(codePage, u"\u4E2D\u4E2Dab", 4, out, 3), 0) << codePage;
        EXPECT_EQ(LastErrorGet(), kErrorInsufficientBuffer) << codePage;
        LastErrorSet(0);
        EXPECT_EQ(ToWide(codePage, "abc", 3, wide, 2), 0) << codePage;
        EXPECT_EQ(LastErrorGet(), kErrorInsufficientBuffer) << codePage;
    }
}

}  // namespace
}  // namespace oq::platform
