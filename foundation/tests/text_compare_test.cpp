/*
 * Checks the compare functions for text in both of their forms, zero-terminated strings and
 * begin/end ranges: by the user's locale, by unit value, and by a fold that no locale influences.
 * Tables of Texts feed the range forms through End and compare the exact number returned, which
 * can be a difference of lengths and not just a sign. Further tests cover the mapping of
 * CompareString results, LessNoCase as the order of a map, and the longest range the functions
 * accept. The tests share no state and can run in any order.
 */
#include "foundation/text_compare.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/exception.h"
#include "foundation/string_base.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/text_end.h"
#include "platform/testing/ansi_code_page.h"

namespace oq::rgo {
namespace {

using exception::OutOfRange;
using testing::ExpectThrownAt;

template <class Unit>
struct Texts {
    // The views point into string literals, which outlive the loops. A view of a temporary string
    // would dangle before its case is read.
    std::basic_string_view<Unit> a, b;
    int expected;
};

// Works from the stored size, so a 0 unit inside the text stays part of the range. Unit is deduced
// only from a real string view, which is why callers first name a view instead of passing a
// literal.
template <class Unit>
const Unit* End(std::basic_string_view<Unit> text) {
    return text.data() + text.size();
}

TEST(TextCompare, NoCaseInTheUserLocale) {
    const Texts<char16_t> cases[] = {
        {u"abc", u"ABC", 0},
        {u"a", u"B", -1},
        {u"B", u"a", 1},
        {u"\u00E9", u"\u00C9", 0},
        {u"ete", u"\u00E9t\u00E9", -1},  // accents count
        {u"coop", u"co-op", -1},         // word sort
        {u"its", u"it's", -1},
        {u"", u"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareNoCase(c.a.data(), End(c.a), c.b.data(), End(c.b)), c.expected);
        // A view promises no terminating 0, so the C-string form gets copies that have one. The
        // temporaries live until the whole statement ends.
        EXPECT_EQ(CompareNoCase(std::u16string(c.a).c_str(), std::u16string(c.b).c_str()),
                  c.expected);
    }
    // Narrow text is code page 0 (UTF-8 on POSIX), compared by the same collator.
    EXPECT_EQ(CompareNoCase(OQ_ANSI_SMALL_E_ACUTE "t" OQ_ANSI_SMALL_E_ACUTE,
                            OQ_ANSI_CAPITAL_E_ACUTE "T" OQ_ANSI_CAPITAL_E_ACUTE),
              0);
    EXPECT_EQ(CompareNoCase("a", "B"), -1);
    const std::string_view coop = "co-op!";
    // Stopping after 5 units leaves out the '!', so "co-op" meets "CO-OP" and the two are equal.
    EXPECT_EQ(CompareNoCase(coop.data(), coop.data() + 5, "CO-OP", TextEnd("CO-OP")), 0);
}

TEST(TextCompare, CStringFormsStopAtTheFirstZeroRangeFormsDoNot) {
    const std::u16string_view a(u"a\0b", 3);
    const std::u16string_view b(u"a\0c", 3);
    EXPECT_EQ(CompareOrdinal(a.data(), b.data()), 0);
    // The C-string form saw just "a" on both sides. The range form goes on past the 0 and decides
    // on 'b' against 'c'.
    EXPECT_LT(CompareOrdinal(a.data(), End(a), b.data(), End(b)), 0);
    EXPECT_EQ(CompareNoCase(a.data(), b.data()), 0);
    EXPECT_EQ(CompareNoCase(a.data(), End(a), b.data(), End(b)), -1);
}

TEST(TextCompare, OrdinalComparesUnsignedUnitsThenLengths) {
    EXPECT_EQ(CompareOrdinal(u"a", u"B"), 1);
    EXPECT_EQ(CompareOrdinal(u"\u00E9", u"a"), 1);
    EXPECT_EQ(CompareOrdinal(u"\xFFFF", u"a"), 1);  // unsigned, whatever char16_t's sign
    EXPECT_EQ(CompareOrdinal(u"ab", u"abc"), -1);
    EXPECT_EQ(CompareOrdinal(u"abc", u"abc"), 0);
    // When the common part is equal, the range form returns the difference of the lengths: "a"
    // against "abc" gives 1 - 3 = -2.
    const Texts<char16_t> wide[] = {
        {u"ab", u"abc", -1}, {u"a", u"abc", -2}, {u"abc", u"a", 2}, {u"", u"", 0}};
    for (const auto& c : wide) {
        EXPECT_EQ(CompareOrdinal(c.a.data(), End(c.a), c.b.data(), End(c.b)), c.expected);
    }
    // Equal lengths, so the result can come only from the units.
    const std::u16string_view a = u"b", b = u"a";
    EXPECT_GT(CompareOrdinal(a.data(), End(a), b.data(), End(b)), 0);
    const Texts<char> narrow[] = {{"ab", "abc", -1}, {"a", "abc", -2}, {"", "x", -1}};
    for (const auto& c : narrow) {
        EXPECT_EQ(CompareOrdinal(c.a.data(), End(c.a), c.b.data(), End(c.b)), c.expected);
    }
    const std::string_view high = "\xE9", low = "a";
    EXPECT_GT(CompareOrdinal(high.data(), End(high), low.data(), End(low)), 0);  // unsigned bytes
}

TEST(TextCompare, LocaleIndependentFolds) {
    // Wide text folds to upper case, so '_' (5F) sorts after letters; narrow text folds to lower
    // case, so it sorts before them.
    const std::u16string_view underscore = u"_", letter = u"a";
    // The letter folds to 'A' (41), which is below '_' (5F).
    EXPECT_GT(
        CompareNoCaseInvariant(underscore.data(), End(underscore), letter.data(), End(letter)), 0);
    const std::string_view narrowUnderscore = "_", narrowLetter = "a";
    // Here the letter stays 'a' (61), which is above '_' (5F), so the sign turns round.
    EXPECT_LT(CompareNoCaseInvariant(narrowUnderscore.data(), End(narrowUnderscore),
                                     narrowLetter.data(), End(narrowLetter)),
              0);
    // The sharp s stays one unit, DF, and meets 'S' (53) at index 4. That decides the result as 1
    // although its text is the shorter one, 6 units against 7.
    const Texts<char16_t> wide[] = {
        {u"abc", u"ABC", 0},
        {u"\u00E9", u"\u00C9", 0},
        {u"ab", u"ABCD", -2},
        {u"stra\u00DFe", u"STRASSE", 1},  // no full case mapping
    };
    for (const auto& c : wide) {
        EXPECT_EQ(CompareNoCaseInvariant(c.a.data(), End(c.a), c.b.data(), End(c.b)), c.expected);
    }
    // The C-string form folds the same way and stops at the first 0 unit.
    EXPECT_EQ(CompareNoCaseInvariant(u"Stra\u00C9e", u"STRA\u00E9E"), 0);
    EXPECT_GT(CompareNoCaseInvariant(u"_", u"A"), 0);
    EXPECT_LT(CompareNoCaseInvariant(u"ab", u"ABC"), 0);
    EXPECT_EQ(CompareNoCaseInvariant(std::u16string_view(u"a\0b", 3).data(), u"A"), 0);
    // Only ASCII letters fold in narrow text, as _strnicmp in the C locale.
    const Texts<char> narrow[] = {{"AbC", "aBc", 0}, {"\xC3\xA9", "\xC3\x89", 1}, {"a", "AB", -1}};
    for (const auto& c : narrow) {
        EXPECT_EQ(CompareNoCaseInvariant(c.a.data(), End(c.a), c.b.data(), End(c.b)), c.expected);
    }
}

// Only 1 to 3 carry an order. Subtracting 2 would serve for those but turn 0, the failure result
// of CompareString, into -2 and 4 into 2, where both must give 0.
TEST(TextCompare, CompareStringResultMapping) {
    EXPECT_EQ(MapCompareStringResult(1), -1);
    EXPECT_EQ(MapCompareStringResult(2), 0);
    EXPECT_EQ(MapCompareStringResult(3), 1);
    EXPECT_EQ(MapCompareStringResult(0), 0);
    EXPECT_EQ(MapCompareStringResult(4), 0);
}

TEST(TextCompare, MapsWithLessNoCaseHoldOneKeyPerNoCaseName) {
    std::map<String, int, LessNoCase> files;
    files.emplace(String(u"/d/A.qrx"), 1);
    files.emplace(String(u"/d/a.qrx"), 2);
    files.emplace(String(u"/d/b.qrx"), 3);
    ASSERT_EQ(files.size(), 2u);
    // emplace leaves an existing entry alone, so the second name, equal but for case, neither adds
    // a key nor replaces the value 1.
    EXPECT_EQ(files.begin()->second, 1);
    EXPECT_EQ(files.count(String(u"/D/A.QRX")), 1u);
    // The range form: a key with a 0 unit inside differs from its first part.
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_TRUE(LessNoCase()(String(u"a"), String(withZero, 3)));
}

TEST(TextCompare, RangesLongerThanAnIntThrowOutOfRange) {
    // 2^31 bytes, never touched: only the lengths are looked at before the throw.
    constexpr std::size_t kLength = std::size_t{1} << 31;
    // Plain new char[] leaves the bytes uninitialized; std::make_unique would write zeros to all 2
    // GiB.
    const std::unique_ptr<char[]> huge(new char[kLength]);
    const char* first = huge.get();
    const char* last = first + kLength;
    ExpectThrownAt<OutOfRange>([&] { CompareOrdinal(first, last, first, first); }, "NumericCast",
                               67);
    ExpectThrownAt<OutOfRange>([&] { CompareNoCaseInvariant(first, last, first, first); },
                               "NumericCast", 67);
    ExpectThrownAt<OutOfRange>([&] { CompareNoCase(first, last, first, first); }, "NumericCast",
                               67);
    // One byte less is 2^31 - 1, the largest length an int holds. The other range is empty, so no
    // byte is compared and the result is the length itself.
    EXPECT_EQ(CompareOrdinal(first, last - 1, first, first), 0x7FFFFFFF);
}

}  // namespace
}  // namespace oq::rgo
