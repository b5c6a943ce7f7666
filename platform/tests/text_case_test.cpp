/*
 * Pins the case rules that must hold for the user's locale on every platform: comparison that
 * ignores case but not accents, and case mapping that never changes a text's length. Comparisons
 * go through CompareNoCase, mostly by way of the Compare helper, and the expected signs are exact,
 * so a result such as 2 would fail. The mapping tests cover single units first, then ranges with
 * surrogate pairs.
 */
#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace oq::platform {
namespace {

int Compare(std::u16string_view a, std::u16string_view b) {
    return CompareNoCase(a.data(), static_cast<std::uint32_t>(a.size()), b.data(),
                         static_cast<std::uint32_t>(b.size()));
}

TEST(PlatformTextCase, CompareNoCaseIgnoresCaseButNotAccents) {
    struct Case {
        std::u16string_view a, b;
        int expected;
    };
    const Case cases[] = {
        {u"abc", u"ABC", 0},
        {u"a", u"B", -1},
        {u"B", u"a", 1},
        {u"\u00E9", u"\u00C9", 0},
        {u"ete", u"\u00E9t\u00E9", -1},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"ab", u"a", 1},
        // Word sort: hyphen and apostrophe weigh less than any letter.
        {u"coop", u"co-op", -1},
        {u"co-op", u"cop", -1},
        {u"its", u"it's", -1},
        {u"it's", u"itself", -1},
    };
    for (const Case& c : cases) {
        // Each unit is cut to one byte here, which is good enough for a failure message but
        // garbles accented letters.
        EXPECT_EQ(Compare(c.a, c.b), c.expected)
            << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
    }
}

TEST(PlatformTextCase, CompareNoCaseUsesExplicitLengths) {
    // Both ranges lie in one literal, so a read up to the terminator would compare "abcABD" with
    // "ABD" and give -1 instead of 1.
    const char16_t text[] = u"abcABD";
    EXPECT_EQ(CompareNoCase(text, 3, text + 3, 2), 1);  // "abc" / "AB"
    EXPECT_EQ(CompareNoCase(text, 2, text + 3, 2), 0);  // "ab" / "AB"
    EXPECT_EQ(CompareNoCase(nullptr, 0, text, 0), 0);
    // The texts differ only after the zero unit; stopping there would make them equal.
    const char16_t embedded[] = {u'a', 0, u'b'};
    const char16_t other[] = {u'a', 0, u'c'};
    EXPECT_EQ(CompareNoCase(embedded, 3, other, 3), -1);
}

TEST(PlatformTextCase, EveryThreadComparesWithItsOwnCollator) {
    int results[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        threads[i] = std::thread([&results, i] {
            // "Datum" sorts before "DATUM-b", so each round adds -1 + 1 = 0. A wrong result adds 1
            // or 2, and since nothing negative can be added, errors cannot cancel out over the 200
            // rounds. Each thread writes only its own slot, which is read after the join.
            for (int k = 0; k < 200; ++k) results[i] += Compare(u"Datum", u"DATUM-b") + 1;
        });
    }
    for (auto& t : threads) t.join();
    for (int r : results) EXPECT_EQ(r, 0);
}

TEST(PlatformTextCase, SingleUnitCaseOnlyWhereItRoundTrips) {
    struct Case {
        char16_t unit, upper, lower;
    };
    const Case cases[] = {
        {u'a', u'A', u'a'},
        {u'Z', u'Z', u'z'},
        {u'1', u'1', u'1'},
        {u'\u00E9', u'\u00C9', u'\u00E9'},
        {u'\u00DF', u'\u00DF', u'\u00DF'},  // sharp s: no simple upper case
        {u'\u017F', u'\u017F', u'\u017F'},  // long s: upper S lowers to s, not back
        {u'\u0130', u'\u0130', u'\u0130'},  // dotted I: lower i uppers to I, not back
        {u'\u03A3', u'\u03A3', u'\u03C3'},
        {u'\xD801', u'\xD801', u'\xD801'},  // a surrogate stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpper(c.unit), c.upper) << static_cast<int>(c.unit);
        EXPECT_EQ(ToLower(c.unit), c.lower) << static_cast<int>(c.unit);
    }
}

TEST(PlatformTextCase, RangeCaseWorksPerCodePointAndKeepsTheLength) {
    // Deseret small letter (U+10428) upper-cases to U+10400; a lone surrogate stays.
    std::u16string text = u"stra\u00DFe \U00010428 \xDC01x";
    // The Deseret letter takes two units, D801 DC28, and becomes D801 DC00; mapping unit by unit
    // would leave both surrogates alone.
    ToUpper(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(text, u"STRA\u00DFE \U00010400 \xDC01X");
    // Sharp s survives both directions, where a full upper-casing to SS would lengthen the text.
    ToLower(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(text, u"stra\u00DFe \U00010428 \xDC01x");
    std::u16string cut = u"\U00010428";
    ToUpper(cut.data(), 1);  // only the high half: stays
    EXPECT_EQ(cut, u"\U00010428");
}

TEST(PlatformTextCase, IsAlphaTakesLettersOfEveryScript) {
    EXPECT_TRUE(IsAlpha(u'c'));
    EXPECT_TRUE(IsAlpha(u'\u00E9'));
    EXPECT_TRUE(IsAlpha(u'\u03A9'));
    EXPECT_FALSE(IsAlpha(u'1'));
    EXPECT_FALSE(IsAlpha(u':'));
    EXPECT_FALSE(IsAlpha(u'\xD800'));
}

}  // namespace
}  // namespace oq::platform
