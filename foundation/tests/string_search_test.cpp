// The string's searches.
#include <gtest/gtest.h>

#include "foundation/string_base.h"

namespace oq::rgo {
namespace {

constexpr std::uint32_t npos = String::npos;

// The optional second argument is the first index at which a match may begin, and results are
// indexes into the whole string, not offsets from that start.
TEST(StringSearch, Forward) {
    const String abcab(u"abcab");
    const String empty;
    struct Case {
        std::uint32_t found, expected;
    };
    // An empty needle is found at the start position as long as that is below the length: start 4
    // gives 4, but start 5 gives npos, as does any empty text. An empty set matches no unit, so
    // FindFirstOf fails with it while FindFirstNotOf returns its start.
    const Case cases[] = {
        {abcab.Find(String(u"ab")), 0},
        {abcab.Find(String(u"ab"), 1), 3},
        {abcab.Find(String(u"abx")), npos},
        {abcab.Find(String(u"bab"), 4), npos},
        {abcab.Find(String()), 0},
        {abcab.Find(String(), 4), 4},
        {abcab.Find(String(), 5), npos},
        {empty.Find(String()), npos},
        {String(u"ab").Find(String()), 0},
        {abcab.Find(u'c'), 2},
        {abcab.Find(u'a', 1), 3},
        {abcab.Find(u'a', 5), npos},
        {abcab.FindFirstOf(String(u"cb")), 1},
        {abcab.FindFirstOf(String(u"cb"), 3), 4},
        {abcab.FindFirstOf(String(u"xy")), npos},
        {abcab.FindFirstOf(String()), npos},
        {abcab.FindFirstNotOf(String(u"ab")), 2},
        {abcab.FindFirstNotOf(String(u"abc")), npos},
        {abcab.FindFirstNotOf(String(), 2), 2},
        {abcab.FindFirstNotOf(String(), 5), npos},
    };
    // The searches have already run while the table was being built, so the printed index is what
    // leads back to a failing row.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
    }
}

// Here the second argument is the highest index at which a match may begin, and a value past the
// end, such as npos, is cut to the last possible position.
TEST(StringSearch, Backward) {
    const String abc(u"abc");
    const String abcab(u"abcab");
    const String empty;
    struct Case {
        std::uint32_t found, expected;
    };
    // In "abcab", looking for "ab" from 2 skips the match at 3 and gives 0. An empty needle
    // differs from the forward search: it matches at the length itself, so the result is 5 for
    // "abcab" and 0 for an empty string. With an empty set, FindLastNotOf returns the last index,
    // or npos if there are no units.
    const Case cases[] = {
        {abc.FindLastOf(String(u"xyz")), npos},
        {abc.FindLastOf(String(u"ab")), 1},
        {abc.FindLastOf(String(u"bc"), 0), npos},
        {abc.FindLastOf(String()), npos},
        {empty.FindLastOf(String(u"a")), npos},
        {abc.FindLastNotOf(String()), 2},
        {abc.FindLastNotOf(String(), 1), 1},
        {abc.FindLastNotOf(String(u"c")), 1},
        {abc.FindLastNotOf(String(u"abc")), npos},
        {empty.FindLastNotOf(String()), npos},
        {abcab.FindLastOf(u'a'), 3},
        {abcab.FindLastOf(u'a', 2), 0},
        {abcab.FindLastNotOf(u'b'), 3},
        {abcab.ReverseFind(u'b'), 4},
        {abcab.ReverseFind(u'b', 3), 1},
        {abcab.ReverseFind(u'x'), npos},
        {empty.ReverseFind(u'a'), npos},
        {abcab.ReverseFind(String(u"ab")), 3},
        {abcab.ReverseFind(String(u"ab"), 2), 0},
        {abcab.ReverseFind(String(u"abcabc")), npos},
        {abcab.ReverseFind(String()), 5},
        {abcab.ReverseFind(String(), 2), 2},
        {empty.ReverseFind(String()), 0},
        {abc.ReverseFind(String(), npos), 3},
        {abc.FindLastNotOf(String(), npos), 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
    }
}

TEST(StringSearch, NarrowAndHighUnits) {
    const StringA path("a/b\\c");
    // The set holds both separators: the backslash at 3 is the last match and the slash at 1 the
    // first.
    EXPECT_EQ(path.FindLastOf(StringA("/\\")), 3u);
    EXPECT_EQ(path.FindFirstOf(StringA("/\\")), 1u);
    const StringAscii ascii("x.y.z");
    EXPECT_EQ(ascii.ReverseFind('.'), 3u);
    const String high(u"\u00e9\uffff\u00e9");  // units compared exactly, unsigned
    // 0xFFFF has to be treated as an ordinary unit here, not as an end mark.
    EXPECT_EQ(high.Find(u'\uffff'), 1u);
    EXPECT_EQ(high.ReverseFind(String(u"\u00e9")), 2u);
}

}  // namespace
}  // namespace oq::rgo
