// The string's three buffer rules: exact, keep-or-fit and append growth.
#include <gtest/gtest.h>

#include <string>

#include "foundation/exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/string_base.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/tests/string_test_util.h"
#include "platform/alloc.h"

namespace oq::rgo {
namespace {

using oq::rgo::testing::Text;
namespace fault = platform::fault;

// A string of `length` units in a buffer of `capacity` units: the shrink that would fit the
// buffer is refused through the allocation seam.
String WithCapacity(std::uint32_t length, std::uint32_t capacity) {
    String s(capacity, u'x');
    fault::AllocFailNth(1);
    s.Resize(length);
    fault::AllocFailNth(0);
    return s;
}

TEST(StringBuffer, DefaultStringOwnsATerminator) {
    const String s;
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_TRUE(s.IsEmpty());
    ASSERT_NE(s.CStr(), nullptr);
    EXPECT_EQ(*s.CStr(), u'\0');
    EXPECT_EQ(s.End(), s.Begin());
}

TEST(StringBuffer, CopiesAreExact) {
    const String source = WithCapacity(3, 100);
    ASSERT_EQ(source.Capacity(), 100u);
    const String copy(source);
    EXPECT_EQ(copy.Capacity(), 3u);
    EXPECT_EQ(Text(copy), Text(source));
    EXPECT_EQ(String(u"abc").Capacity(), 3u);
    EXPECT_EQ(String(5, u'z').Capacity(), 5u);
    EXPECT_EQ(String(source, 1).Capacity(), 2u);
    EXPECT_EQ((String(u"ab") + String(u"cde")).Capacity(), 5u);
}

TEST(StringBuffer, AssignmentKeepsOrFits) {
    const String forty(40, u'a');
    const String sixty(60, u'b');
    String s = WithCapacity(0, 100);
    ASSERT_EQ(s.Capacity(), 100u);
    s = sixty;  // 60 <= 100 <= 120: kept
    EXPECT_EQ(s.Capacity(), 100u);
    EXPECT_EQ(Text(s), Text(sixty));
    s = WithCapacity(0, 100);
    s = forty;  // 100 > 80: fitted
    EXPECT_EQ(s.Capacity(), 40u);
    EXPECT_EQ(Text(s), Text(forty));
    s = u"";  // an empty result keeps a buffer of capacity 0
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_EQ(*s.CStr(), u'\0');
    s = String(70, u'c');  // outgrowing: exactly the need
    EXPECT_EQ(s.Capacity(), 70u);
}

TEST(StringBuffer, AppendGrowsToTwiceTheNeed) {
    String s(10, u'a');
    ASSERT_EQ(s.Capacity(), 10u);
    s += u'b';
    EXPECT_EQ(s.Capacity(), 22u);
    EXPECT_EQ(Text(s), u"aaaaaaaaaab");
    const auto calls = fault::AllocCalls();
    s.Append(11, u'c');  // fits in place
    EXPECT_EQ(fault::AllocCalls(), calls);
    EXPECT_EQ(s.Capacity(), 22u);
    EXPECT_EQ(s.Length(), 22u);
}

TEST(StringBuffer, AppendFallsBackToExactWhenTheFirstAttemptFails) {
    String s(10, u'a');
    fault::AllocFailNth(1);  // the doubled attempt
    s += u'b';
    EXPECT_EQ(s.Capacity(), 11u);
    EXPECT_EQ(Text(s), u"aaaaaaaaaab");
}

TEST(StringBuffer, FailedGrowthLeavesTheStringUnchanged) {
    String s(10, u'a');
    fault::AllocFailAtLeast(2 * 12);  // both the doubled and the exact buffer
    try {
        s += u'b';
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_EQ(s.Capacity(), 10u);
    EXPECT_EQ(Text(s), u"aaaaaaaaaa");
}

TEST(StringBuffer, FailedShrinkKeepsTheLargerBuffer) {
    String erased(100, u'x');
    fault::AllocFailNth(1);
    erased.Erase(10, String::npos);
    EXPECT_EQ(erased.Capacity(), 100u);
    EXPECT_EQ(Text(erased), std::u16string(10, u'x'));

    String replaced(u"0123456789abcdefghijklmnopqrstuvwxyz");
    const String dash(u"-");
    fault::AllocFailNth(1);
    replaced.Replace(2, 30, dash);
    EXPECT_EQ(replaced.Capacity(), 36u);
    EXPECT_EQ(Text(replaced), u"01-wxyz");
    // Without the fault the same shrink fits the buffer.
    replaced = u"0123456789abcdefghijklmnopqrstuvwxyz";
    replaced.Replace(2, 30, dash);
    EXPECT_EQ(replaced.Capacity(), 7u);
}

TEST(StringBuffer, AssignmentFromItsOwnBuffer) {
    StringA s;
    s.Append(100, 'x');  // capacity 200
    for (std::uint32_t i = 0; i < 100; ++i) *s[i] = static_cast<char>('a' + i % 26);
    const std::string expected(s.CStr() + 60, s.CStr() + 100);
    s = s.CStr() + 60;  // 40 units, 200 > 80: the buffer shrinks under the source
    EXPECT_EQ(Text(s), expected);
    EXPECT_EQ(s.Capacity(), 40u);
    s = s.CStr() + 1;  // overlapping, buffer kept
    EXPECT_EQ(Text(s), expected.substr(1));
    s = s.CStr();  // its own start: nothing
    EXPECT_EQ(Text(s), expected.substr(1));
    s = s;
    EXPECT_EQ(Text(s), expected.substr(1));
}

TEST(StringBuffer, AssignmentOfATailOfItsOwnText) {
    struct Case {
        std::uint32_t offset, capacity;
    };
    // 40 units: 100 > 80, the buffer shrinks under the source; 90 units: the buffer is kept.
    const Case cases[] = {{60, 40}, {10, 100}};
    for (const Case& c : cases) {
        std::u16string units(100, u' ');
        for (std::uint32_t i = 0; i < 100; ++i) units[i] = static_cast<char16_t>(u'A' + i % 50);
        String s(units.c_str());
        ASSERT_EQ(s.Capacity(), 100u);
        s = s.CStr() + c.offset;
        EXPECT_EQ(Text(s), units.substr(c.offset)) << "offset " << c.offset;
        EXPECT_EQ(s.Capacity(), c.capacity) << "offset " << c.offset;
        EXPECT_EQ(*s.End(), u'\0');
    }
}

TEST(StringBuffer, AppendingACStringMakesNoTemporary) {
    String s(10, u'a');
    s += u"bcdef";  // need 15: one growth to 30, no other allocation
    EXPECT_EQ(fault::AllocCalls(), 2u);  // the constructor and the growth
    EXPECT_EQ(s.Capacity(), 30u);
    EXPECT_EQ(Text(s), u"aaaaaaaaaabcdef");
    const auto calls = fault::AllocCalls();
    s += u"gh";  // fits in place
    s.Append(u"ijk", 2);
    EXPECT_EQ(fault::AllocCalls(), calls);
    EXPECT_EQ(Text(s), u"aaaaaaaaaabcdefghij");
    EXPECT_EQ(s.Capacity(), 30u);
}

TEST(StringBuffer, AppendingFromItsOwnBufferAcrossGrowth) {
    String s(u"ab");
    s.Append(s, 0, String::npos);  // exact buffer: grows under the source
    EXPECT_EQ(Text(s), u"abab");
    EXPECT_EQ(s.Capacity(), 8u);
    String t(u"abc");
    t += t.CStr() + 1;
    EXPECT_EQ(Text(t), u"abcbc");
    EXPECT_EQ(t.Capacity(), 10u);
    t.Append(t.CStr() + 3, 1);
    EXPECT_EQ(Text(t), u"abcbcb");
}

// A doubled size past u32 refuses only the first attempt: the exact one is then asked for (and
// refused here through the seam, so nothing of that size is allocated).
TEST(StringBuffer, AnOversizedFirstAttemptFallsBackToExact) {
    const auto expectExactRefused = [](auto& s, std::uint32_t count, std::size_t exactBytes) {
        fault::AllocFailAtLeast(exactBytes);
        try {
            s.Append(count, 'a');
            ADD_FAILURE() << "nothing thrown";
        } catch (const BadAllocation& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
        fault::AllocFailAtLeast(0);
        EXPECT_EQ(s.Length(), 0u);
    };
    StringA narrow;  // 2 x 0x80000000 overflows
    expectExactRefused(narrow, 0x80000000u, 0x80000001u);
    String wide;  // the doubled byte count overflows
    expectExactRefused(wide, 0x40000000u, 0x80000002u);
}

TEST(StringBuffer, WideByteCountIsChecked) {
    // 2^31 - 1 units need 2^32 bytes with the terminator.
    String s;
    oq::rgo::testing::ExpectThrownAt<exception::OutOfRange>(
        [&] { s.Append(0x7FFFFFFFu, u'a'); }, "SafeInteger", 191);
    EXPECT_EQ(s.Length(), 0u);
    oq::rgo::testing::ExpectThrownAt<exception::OutOfRange>(
        [] { String(0x7FFFFFFFu, u'a'); }, "SafeInteger", 191);
    StringA narrow("ab");
    oq::rgo::testing::ExpectThrownAt<exception::OutOfRange>(
        [&] { narrow.Append(0xFFFFFFFEu, 'a'); }, "SafeInteger", 122);
    EXPECT_EQ(Text(narrow), "ab");
}

}  // namespace
}  // namespace oq::rgo
