// Strings of the other width, and comparisons.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/message_exception.h"
#include "foundation/string_base.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/tests/string_test_util.h"
#include "foundation/text_compare.h"
#include "platform/alloc.h"
#include "platform/testing/ansi_code_page.h"

namespace oq::rgo {
namespace {

using oq::rgo::testing::ExpectThrownAt;
using oq::rgo::testing::Text;

TEST(StringText, WideFromNarrow) {
    EXPECT_EQ(Text(String("abc")), u"abc");
    // Narrow text is decoded through code page 0, so the accented letter must become the single
    // unit 00E9 however many bytes it takes there.
    EXPECT_EQ(Text(String("caf" OQ_ANSI_SMALL_E_ACUTE)), u"caf\u00e9");  // code page 0
    EXPECT_EQ(Text(String(StringA("xy"))), u"xy");
    const char bytes[] = "abcdef";
    EXPECT_EQ(Text(String(bytes + 1, bytes + 3)), u"bc");
    EXPECT_EQ(Text(String(bytes, 2u)), u"ab");
    EXPECT_EQ(Text(String(static_cast<const char*>(nullptr))), u"");
    // An empty range must also leave the capacity at 0, which a check of the text alone would not
    // show.
    const String empty(bytes, bytes);
    EXPECT_EQ(empty.Capacity(), 0u);
    String s(u"old text");
    s = "new";
    EXPECT_EQ(Text(s), u"new");
    // Assigning replaces the buffer by one that fits. The old text has 8 units, so a kept buffer
    // would report at least 8 here.
    EXPECT_EQ(s.Capacity(), 3u);
}

TEST(StringText, NarrowFromWide) {
    EXPECT_EQ(Text(StringA(u"caf\u00e9")), "caf" OQ_ANSI_SMALL_E_ACUTE);
    EXPECT_EQ(Text(StringA(String(u"ab"))), "ab");
    EXPECT_EQ(Text(StringAscii(u"caf\u00e9")), "caf?");  // US-ASCII
    StringA s("x");
    s = u"\u00e9";
    EXPECT_EQ(Text(s), OQ_ANSI_SMALL_E_ACUTE);
}

TEST(StringText, Compare) {
    const String a(u"a");
    EXPECT_GT(a.Compare(u"B"), 0);  // ordinal: 'a' > 'B'
    EXPECT_EQ(a.Compare(String(u"a")), 0);
    EXPECT_LT(a.Compare(String(u"ab")), 0);
    // A null C string is accepted and sorts below any text with units in it.
    EXPECT_GT(a.Compare(static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(a.CompareNoCase(u"B"), -1);
    EXPECT_EQ(String(u"abc").CompareNoCase(String(u"ABC")), 0);
    EXPECT_EQ(String(u"b").CompareNoCase(u"A"), 1);
    // The string form counts embedded 0 units; the C-string form stops at the first.
    const String withZero(u"a\0b", 3u);
    // Both texts start with 'a', so the longer one, 3 units against 1, is the greater.
    EXPECT_GT(withZero.Compare(a), 0);
    EXPECT_EQ(withZero.Compare(u"a"), 0);
}

TEST(StringText, NoCasePredicates) {
    const String abc(u"abc");
    EXPECT_TRUE(abc.EqualNoCase(u"ABC"));
    EXPECT_TRUE(abc.EqualNoCase(String(u"AbC")));
    EXPECT_FALSE(abc.NotEqualNoCase(u"ABC"));
    EXPECT_TRUE(abc.NotEqualNoCase(String(u"abd")));
    EXPECT_TRUE(abc.LessNoCase(u"ABD"));
    // Proof that case is folded: by unit value 'a' (61) would sort after 'B' (42).
    EXPECT_TRUE(abc.LessNoCase(String(u"B")));
    EXPECT_TRUE(abc.GreaterNoCase(u"AB"));
    EXPECT_FALSE(abc.GreaterNoCase(String(u"ABC")));
    const StringA narrow("Model.XML");
    EXPECT_TRUE(narrow.EqualNoCase("model.xml"));
    EXPECT_TRUE(narrow.LessNoCase(StringA("n")));
    EXPECT_TRUE(StringAscii("b").GreaterNoCase("A"));
}

TEST(StringText, CompareNoCaseOfAPart) {
    const String s(u"xxABCxx");
    EXPECT_EQ(s.CompareNoCase(2, 3, u"abc"), 0);
    // The last argument cuts the other text to 3 units, so only "abc" of "abcdef" takes part.
    EXPECT_EQ(s.CompareNoCase(2, 3, u"abcdef", 3), 0);
    EXPECT_EQ(s.CompareNoCase(2, String::npos, u"abcxx"), 0);
    EXPECT_EQ(s.CompareNoCase(2, 3, u"abd"), -1);
    // Position 7 equals the length: the part is empty and the count of 3 is clipped, not refused.
    EXPECT_EQ(s.CompareNoCase(7, 3, u""), 0);
    EXPECT_EQ(StringA("xxABC").CompareNoCase(2, 3, "abc"), 0);
    // Position 8 lies past the length of 7, so it throws even with a count of 0.
    ExpectThrownAt<exception::OutOfRange2>([&] { s.CompareNoCase(8, 0, u""); }, "StringBase", 627);
}

TEST(StringText, CompareNoCaseOfAPartAllocatesNothing) {
    const String s(u"xxABCxx");
    const StringA narrow("xxABC");
    // Read after both strings are built, so that their own buffers do not count.
    const auto calls = platform::fault::AllocCalls();
    EXPECT_EQ(s.CompareNoCase(2, 3, u"abc"), 0);
    EXPECT_EQ(s.CompareNoCase(5, 9, u"XX"), 0);
    EXPECT_EQ(platform::fault::AllocCalls(), calls);
    // A narrow compare converts both texts to wide ones; the part form adds no copy of the part.
    const char* abc = "abc";
    EXPECT_EQ(CompareNoCase(narrow.Begin() + 2, narrow.End(), abc, abc + 3), 0);
    const auto rangeCalls = platform::fault::AllocCalls() - calls;
    // The range compare above set the price of one conversion. The member call may cost exactly as
    // much again; a copy of the part would push the total above twice that price.
    EXPECT_EQ(narrow.CompareNoCase(2, String::npos, "abc"), 0);
    EXPECT_EQ(platform::fault::AllocCalls() - calls, 2 * rangeCalls);
}

TEST(StringText, MapOrders) {
    std::map<String, int, LessNoCase> noCase;
    noCase[String(u"File.txt")] = 1;
    // Finds the key stored as "File.txt" and overwrites its value instead of adding an entry.
    noCase[String(u"FILE.TXT")] = 2;
    EXPECT_EQ(noCase.size(), 1u);
    std::map<String, int, LessOrdinal> exact;
    exact[String(u"File.txt")] = 1;
    exact[String(u"FILE.TXT")] = 2;
    exact[String(u"file.txt")] = 3;
    ASSERT_EQ(exact.size(), 3u);
    // Order by unit value: 'I' (49) is below 'i' (69) and 'F' (46) below 'f' (66), which gives
    // FILE.TXT, File.txt, file.txt.
    EXPECT_EQ(Text(exact.begin()->first), u"FILE.TXT");
    EXPECT_EQ(Text(exact.rbegin()->first), u"file.txt");
    EXPECT_TRUE(LessOrdinal()(StringA("a"), StringA("ab")));
}

}  // namespace
}  // namespace oq::rgo
