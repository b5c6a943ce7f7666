// Construction, appending, cutting and changing of strings.
#include <gtest/gtest.h>

#include <string>

#include "foundation/message_exception.h"
#include "foundation/string_base.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/tests/string_test_util.h"

namespace oq::rgo {
namespace {

using exception::OutOfRange;
using exception::OutOfRange2;
using oq::rgo::testing::ExpectThrownAt;
using oq::rgo::testing::Text;

// Covers the ways to build a string: counted, by pointer range, by fill, from a C string and from
// part of another string.
TEST(StringEdit, Construction) {
    const char16_t units[] = {u'a', u'\0', u'b', u'c'};
    EXPECT_EQ(Text(String(units, 4u)), std::u16string(units, 4));  // no terminator looked for
    EXPECT_EQ(Text(String(units + 2, units + 4)), u"bc");
    EXPECT_EQ(Text(String(3u, u'z')), u"zzz");
    // A null C string is accepted and gives an empty string.
    EXPECT_EQ(Text(String(static_cast<const char16_t*>(nullptr))), u"");
    const String abcd(u"abcd");
    EXPECT_EQ(Text(String(abcd, 1, 2)), u"bc");
    EXPECT_EQ(Text(String(abcd, 2)), u"cd");
    // A start equal to the length is valid and yields nothing; the next line shows that one more
    // throws.
    EXPECT_EQ(Text(String(abcd, 4)), u"");
    ExpectThrownAt<OutOfRange2>([&] { String(abcd, 5); }, "StringBase", 627);
    // The end lies two units before the start, so the length is -2 and the narrowing cast refuses
    // it.
    ExpectThrownAt<OutOfRange>([&] { String(units + 2, units); }, "NumericCast", 67);
}

TEST(StringEdit, AssignAndSwap) {
    String s(u"hello world");
    // The old capacity of 11 is more than twice the 3 units needed, so the buffer is fitted to 3.
    // The source lies in the old buffer, which must stay readable until the units are copied.
    s.Assign(s.CStr() + 6, 3);  // from its own buffer into a new one
    EXPECT_EQ(Text(s), u"wor");
    EXPECT_EQ(s.Capacity(), 3u);
    String t(u"x");
    s.Swap(t);
    EXPECT_EQ(Text(s), u"x");
    EXPECT_EQ(Text(t), u"wor");
}

TEST(StringEdit, Append) {
    String s(u"ab");
    s += String(u"cd");
    s += u"ef";
    s += u'g';
    s.Append(2, u'h');
    // Start 1 and count 2 take "12" out of "0123".
    s.Append(String(u"0123"), 1, 2);
    s.Append(u"xyz", 2);
    // The count is an upper limit for a C string: the copy stops at the terminator, so 10 adds
    // just "q".
    s.Append(u"q", 10);
    EXPECT_EQ(Text(s), u"abcdefghh12xyq");
    EXPECT_EQ(Text(String(u"ab") + u"c"), u"abc");
    EXPECT_EQ(Text(u"a" + String(u"bc")), u"abc");
    EXPECT_EQ(Text(StringA("a") + StringA("b")), "ab");
    ExpectThrownAt<OutOfRange2>([&] { s.Append(String(u"ab"), 3, 1); }, "StringBase", 627);
}

TEST(StringEdit, AppendItself) {
    String s(u"abc");
    // The length doubles on each pass: 3, 6, 12, 24, 48.
    for (int i = 0; i < 4; ++i) s += s;  // the buffer grows under the source each time
    EXPECT_EQ(s.Length(), 48u);
    EXPECT_EQ(Text(s).substr(42), u"abcabc");
    String t(u"abcd");
    // Adds "bc" to give "abcdbc"; the next line then doubles that through a pointer to its own
    // start.
    t.Append(t, 1, 2);
    t += t.CStr();
    EXPECT_EQ(Text(t), u"abcdbcabcdbc");
}

TEST(StringEdit, Substring) {
    const String abcd(u"abcd");
    EXPECT_EQ(Text(abcd.Substring(2)), u"cd");
    EXPECT_EQ(Text(abcd.Substring(1, 2)), u"bc");
    // 1 + 0xFFFFFFFE still fits in 32 bits, so the count is simply cut to the three units left.
    EXPECT_EQ(Text(abcd.Substring(1, 0xFFFFFFFEu)), u"bcd");
    EXPECT_EQ(Text(abcd.Substring(4)), u"");
    // 2 + 0xFFFFFFFE is 2^32, so the checked addition throws before any cutting to length. Passing
    // npos from the same start, as below, is accepted and means the rest of the string.
    ExpectThrownAt<OutOfRange>([&] { abcd.Substring(2, 0xFFFFFFFEu); }, "SafeInteger", 122);
    ExpectThrownAt<OutOfRange2>([&] { abcd.Substring(5); }, "StringBase", 627);
    EXPECT_EQ(Text(abcd.Substring(2, String::npos)), u"cd");
    // The start is checked even when no units are asked for.
    ExpectThrownAt<OutOfRange2>([&] { abcd.Substring(5, 0); }, "StringBase", 627);
}

TEST(StringEdit, Erase) {
    String s(u"abcdef");
    s.Erase(1, 2);
    EXPECT_EQ(Text(s), u"adef");
    // Erasing at the end is allowed and changes nothing; one position further throws, even with a
    // count of 0.
    s.Erase(s.Length(), 5);
    EXPECT_EQ(Text(s), u"adef");
    ExpectThrownAt<OutOfRange2>([&] { s.Erase(s.Length() + 1, 0); }, "StringBase", 1215);
    // Removes "de" from "adef". The returned pointer addresses the unit that followed the removed
    // range, and callers should continue from it because an erase may fit the text into a new
    // buffer.
    char16_t* at = s.Erase(s.Begin() + 1, s.Begin() + 3);
    EXPECT_EQ(Text(s), u"af");
    EXPECT_EQ(*at, u'f');
    s.Erase(0);
    EXPECT_EQ(Text(s), u"");
}

TEST(StringEdit, Replace) {
    struct Case {
        const char16_t* text;
        std::uint32_t start, count;
        const char16_t* with;
        std::uint32_t withStart, withCount;
        const char16_t* expected;
    };
    // Counts reaching past the end are cut to what is there. A start equal to the length appends,
    // as in the "ef" row, a count of 0 inserts, and a withStart at the end of the replacement
    // supplies nothing, so the last row just removes the tail.
    const Case cases[] = {
        {u"abcd", 1, 2, u"XYZ", 0, String::npos, u"aXYZd"},
        {u"abcd", 0, 4, u"x", 0, String::npos, u"x"},
        {u"abcd", 1, 1, u"x", 0, String::npos, u"axcd"},
        {u"abcd", 4, 9, u"ef", 0, String::npos, u"abcdef"},
        {u"abcd", 0, String::npos, u"", 0, String::npos, u""},
        {u"abcd", 1, 0, u"0123", 1, 2, u"a12bcd"},
        {u"abcd", 2, 5, u"0123", 4, 1, u"ab"},
    };
    for (const Case& c : cases) {
        String s(c.text);
        s.Replace(c.start, c.count, String(c.with), c.withStart, c.withCount);
        EXPECT_EQ(Text(s), c.expected) << "start " << c.start << " count " << c.count;
    }
    String s(u"abcd");
    ExpectThrownAt<OutOfRange2>([&] { s.Replace(5, 0, String(u"x")); }, "StringBase", 1247);
    // The start inside the replacement is checked too: 2 is past the end of "x". Both refusals
    // must leave the text as it was.
    ExpectThrownAt<OutOfRange2>([&] { s.Replace(0, 0, String(u"x"), 2); }, "StringBase", 1247);
    EXPECT_EQ(Text(s), u"abcd");
}

TEST(StringEdit, ReplaceWithItself) {
    String grow(u"abc");
    grow.Replace(0, 1, grow, 1, 2);  // "a" -> "bc"
    EXPECT_EQ(Text(grow), u"bcbc");
    String shrink(u"abcdef");
    shrink.Replace(0, 4, shrink, 2, 2);  // "abcd" -> "cd"
    EXPECT_EQ(Text(shrink), u"cdef");
    String whole(u"ab");
    // A count of 0 inserts the whole string into itself: "a" + "ab" + "b".
    whole.Replace(1, 0, whole);
    EXPECT_EQ(Text(whole), u"aabb");

    struct Case {
        std::uint32_t start, count, withStart, withCount;
        const char16_t* expected;
    };
    // Source and target share storage here, so the result must be built from the original units.
    // In the second row "bcd" is both the replacement and the tail that is kept, and has to appear
    // twice.
    const Case cases[] = {
        {1, 2, 0, String::npos, u"aabcdd"},  // growing
        {0, 1, 1, 3, u"bcdbcd"},             // growing by units that the tail move shifts
        {0, 4, 1, 2, u"bc"},                 // shrinking to below half the capacity
    };
    for (const Case& c : cases) {
        String s(u"abcd");
        s.Replace(c.start, c.count, s, c.withStart, c.withCount);
        EXPECT_EQ(Text(s), c.expected) << "start " << c.start << " count " << c.count;
    }
}

TEST(StringEdit, ReplaceResultLimit) {
    // The two lengths may add up to 0xFFFFFFFE but not to 0xFFFFFFFF. Calling the check directly
    // covers this limit without allocating strings of that size.
    EXPECT_FALSE(detail::ReplaceResultTooLarge(0xFFFFFFFDu, 1));
    EXPECT_TRUE(detail::ReplaceResultTooLarge(0xFFFFFFFEu, 1));
    EXPECT_TRUE(detail::ReplaceResultTooLarge(0, 0xFFFFFFFFu));
    EXPECT_FALSE(detail::ReplaceResultTooLarge(0, 0xFFFFFFFEu));
}

TEST(StringEdit, ResizeAndCopy) {
    String s(u"abc");
    s.Resize(5, u'x');
    EXPECT_EQ(Text(s), u"abcxx");
    s.Resize(2);
    EXPECT_EQ(Text(s), u"ab");
    s.Resize(2);
    EXPECT_EQ(Text(s), u"ab");
    char16_t out[4] = {u'-', u'-', u'-', u'-'};
    // Ten units are asked for from index 1, but one is left. The next slot still holds its dash,
    // which shows that no terminator is written.
    EXPECT_EQ(s.Copy(out, 10, 1), 1u);
    EXPECT_EQ(out[0], u'b');
    EXPECT_EQ(out[1], u'-');
    // Starting at the length copies nothing; starting at 3, one past it, throws.
    EXPECT_EQ(s.Copy(out, 10, 2), 0u);
    ExpectThrownAt<OutOfRange2>([&] { s.Copy(out, 1, 3); }, "StringBase", 1043);
}

TEST(StringEdit, CopyIntoItsOwnBuffer) {
    // Overlapping ranges both ways (ASan reports an overlapping memcpy).
    String down(u"abcdef");
    // Moves "bcde" down by one unit; the last two units stay, giving "bcdeef".
    EXPECT_EQ(down.Copy(down.Begin(), 4, 1), 4u);
    EXPECT_EQ(Text(down), u"bcdeef");
    String up(u"abcdef");
    // Moves "abcd" up by one. A plain front-to-back copy would read units it had already
    // overwritten and give "aaaaaf".
    EXPECT_EQ(up.Copy(up.Begin() + 1, 4, 0), 4u);
    EXPECT_EQ(Text(up), u"aabcdf");
}

TEST(StringEdit, AccessIsUnchecked) {
    String s(u"abc");
    // Indexing yields a pointer to the unit, hence the dereference. Index 3, the length, is
    // allowed and gives the end pointer.
    EXPECT_EQ(*s[1], u'b');
    *s[1] = u'x';
    EXPECT_EQ(Text(s), u"axc");
    EXPECT_EQ(s[3], s.End());
    EXPECT_EQ(s.Size(), 3u);
}

}  // namespace
}  // namespace oq::rgo
