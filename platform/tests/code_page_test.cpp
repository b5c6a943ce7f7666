#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/last_error.h"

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

TEST(PlatformCodePage, AnsiIsUtf8WithPairsAndReplacement) {
    EXPECT_EQ(Narrow(kCodePageAnsi, u"a\u20AC\u00E9\u4E2D"), "a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(Narrow(kCodePageAnsi, u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Narrow(kCodePageAnsi, u"\xD800"), "\xEF\xBF\xBD");
    EXPECT_EQ(Narrow(kCodePageAnsi, u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // reversed
    EXPECT_EQ(Narrow(kCodePageAnsi, u"x\xD83D"), "x\xEF\xBF\xBD");  // pair cut by the length
    EXPECT_EQ(Narrow(kCodePageAnsi, std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(PlatformCodePage, AnsiDecodesUtf8AndReplacesEachIllFormedPart) {
    struct Case {
        std::string_view bytes;
        std::u16string_view units;
    };
    const Case cases[] = {
        {"a\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD", u"a\u20AC\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xFF", u"\uFFFD"},
        {"\x80z", u"\uFFFDz"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xE2\x82", u"\uFFFD"},                  // cut at the end
        {"\xE2\x82z", u"\uFFFDz"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(Wide(kCodePageAnsi, c.bytes), c.units) << c.bytes;
}

TEST(PlatformCodePage, UsAsciiWritesQuestionMarks) {
    EXPECT_EQ(Narrow(kCodePageUsAscii, u"A~\u4E00\u00FF"), "A~??");
    EXPECT_EQ(Wide(kCodePageUsAscii, "A~\xFF"), u"A~?");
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
    EXPECT_EQ(ToWide(65001, "a", 1, wide, 4), 0);
    EXPECT_EQ(LastErrorGet(), kErrorInvalidParameter);
    LastErrorSet(0);
    EXPECT_EQ(ToNarrow(kCodePageAnsi, u"a", -1, out, 4), 0);
    EXPECT_EQ(LastErrorGet(), kErrorInvalidParameter);
    for (std::uint32_t codePage : {kCodePageAnsi, kCodePageShiftJis}) {
        LastErrorSet(0);
        EXPECT_EQ(ToNarrow(codePage, u"\u4E2D\u4E2D", 2, out, 3), 0) << codePage;
        EXPECT_EQ(LastErrorGet(), kErrorInsufficientBuffer) << codePage;
        LastErrorSet(0);
        EXPECT_EQ(ToWide(codePage, "abc", 3, wide, 2), 0) << codePage;
        EXPECT_EQ(LastErrorGet(), kErrorInsufficientBuffer) << codePage;
    }
}

}  // namespace
}  // namespace oq::platform
