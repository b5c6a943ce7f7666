/*
 * Checks DataCache::ToIntMsgVq, the host's error value of a numeric code and a UTF-16 text that
 * the << operators extend. The located constructor starts the text with file stem, line and code;
 * the other tests cover assignment, clearing, copying and the conversion of numbers and narrow
 * bytes. The last test turns to ErrorCodeThrow, which throws a bare enumeration value with no
 * text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "platform/alloc.h"

namespace {

using DataCache::ToIntMsgVq;

std::u16string Text(const ToIntMsgVq& value) {
    const oq::rgo::String text = value.TextGet();
    return std::u16string(text.Begin(), text.End());
}

// The arguments are file, line and code, so 82 is the line and 81 the code that CodeGet returns.
// Directory and extension are cut from the path before the prefix is built.
TEST(ErrorValue, LocatedFormCarriesStemLineAndCode) {
    ToIntMsgVq value(".\\Config.cpp", 82, 81);
    value << "Out of memory: Unable to create log object.";
    EXPECT_EQ(Text(value), u"Config(82): ERROR(81): Out of memory: Unable to create log object.");
    EXPECT_EQ(value.CodeGet(), DataCache::cErrOutOfMemory);
    // A literal stem at the throw site gives the same text as the path.
    EXPECT_EQ(Text(ToIntMsgVq("Config", 82, 81)), u"Config(82): ERROR(81): ");
}

// The stem is what follows the last slash or backslash, cut at its last dot. A dot in a directory
// name does not count, so dir.d\Config gives Config, and a/b.c.d gives b.c. For .hidden the only
// dot comes first and nothing remains; a null file is treated like an empty name.
TEST(ErrorValue, StemRule) {
    const struct {
        const char* file;
        const char16_t* expected;
    } cases[] = {
        {"dir.d\\Config", u"Config(1): ERROR(2): "},
        {"a.b/c", u"c(1): ERROR(2): "},
        {"name", u"name(1): ERROR(2): "},
        {"x/.hidden", u"(1): ERROR(2): "},
        {"a/b.c.d", u"b.c(1): ERROR(2): "},
        {"dir/", u"(1): ERROR(2): "},
        {nullptr, u"(1): ERROR(2): "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(ToIntMsgVq(c.file, 1, 2)), c.expected) << (c.file ? c.file : "null");
    }
}

TEST(ErrorValue, CodeAssignmentKeepsTextAndClearEmpties) {
    ToIntMsgVq status(7, u"t");
    // Assigning a number replaces the code and nothing else, so the text "t" survives both this
    // and CodeSet.
    status = 81;
    EXPECT_EQ(status.CodeGet(), 81u);
    EXPECT_EQ(Text(status), u"t");
    status.CodeSet(DataCache::cErrFile);
    EXPECT_TRUE(status == 80u);
    EXPECT_EQ(Text(status), u"t");

    ToIntMsgVq located("Config", 82, 81);
    located << oq::rgo::String(500, u'x');
    // Clear removes the prefix of the located form along with the appended text and sets the code
    // to 0.
    located.Clear();
    EXPECT_EQ(located.CodeGet(), 0u);
    EXPECT_EQ(Text(located), u"");
}

TEST(ErrorValue, ClearKeepsTheTextBuffer) {
    ToIntMsgVq value("Config", 82, 81);
    value << oq::rgo::String(500, u'x');
    // The 400 units fit into the buffer, which already held 523: a prefix of 23 and 500 appended.
    // The string is built before the counter is reset, so its own storage cannot disturb the
    // count.
    const std::u16string refill(400, u'y');
    oq::platform::fault::AllocReset();
    value.Clear();
    value << refill.c_str();
    // Neither the emptying nor the refill to a shorter text allocates.
    EXPECT_EQ(oq::platform::fault::AllocCalls(), 0u);
    // This comparison comes after the count is read, because Text creates new strings.
    EXPECT_EQ(Text(value), refill);
}

TEST(ErrorValue, CopyIsDeepAndSelfAssignmentKeepsValue) {
    ToIntMsgVq original(65, u"message");
    ToIntMsgVq copy(original);
    copy << u" more";
    EXPECT_EQ(Text(original), u"message");
    EXPECT_EQ(Text(copy), u"message more");
    // Going through a reference makes the next line a true self-assignment. An operator that
    // emptied its target before copying would lose the text here.
    ToIntMsgVq& alias = copy;
    copy = alias;
    EXPECT_EQ(Text(copy), u"message more");
    EXPECT_EQ(copy.CodeGet(), 65u);
    original = copy;
    EXPECT_EQ(Text(original), u"message more");
}

TEST(ErrorValue, NullCStringsAppendNothing) {
    ToIntMsgVq value(1, u"x");
    // The casts select the UTF-16 and the narrow overload; both have to accept null.
    value << static_cast<const char16_t*>(nullptr) << static_cast<const char*>(nullptr);
    EXPECT_EQ(Text(value), u"x");
}

// The character-sized types are printed as numbers, not as characters. Floating-point values get
// six significant digits, so 123456789.0 becomes 1.23457e+08.
TEST(ErrorValue, NumbersAtTheirOwnWidthInTheCLocale) {
    const struct {
        ToIntMsgVq value;
        const char16_t* expected;
    } cases[] = {
        {ToIntMsgVq() << -17, u"-17"},
        {ToIntMsgVq() << static_cast<short>(-5), u"-5"},
        {ToIntMsgVq() << static_cast<signed char>(-128), u"-128"},
        {ToIntMsgVq() << 0xFFFFFFFFu, u"4294967295"},
        {ToIntMsgVq() << static_cast<unsigned short>(65535), u"65535"},
        {ToIntMsgVq() << static_cast<unsigned char>(255), u"255"},
        {ToIntMsgVq() << static_cast<long long>(INT64_MIN), u"-9223372036854775808"},
        {ToIntMsgVq() << static_cast<unsigned long long>(UINT64_MAX), u"18446744073709551615"},
#ifdef _WIN32
        {ToIntMsgVq() << (1L << 30), u"1073741824"},  // long has 32 bits on Windows
#else
        {ToIntMsgVq() << (1L << 40), u"1099511627776"},
#endif
        {ToIntMsgVq() << static_cast<unsigned long>(4000000000u), u"4000000000"},
        {ToIntMsgVq() << 1e20, u"1e+20"},
        {ToIntMsgVq() << 0.1, u"0.1"},
        {ToIntMsgVq() << 1e-5, u"1e-05"},
        {ToIntMsgVq() << 123456789.0, u"1.23457e+08"},
        {ToIntMsgVq() << 0.5f, u"0.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.value), c.expected);
    }
}

TEST(ErrorValue, InvalidNarrowBytesBecomeReplacementCharacters) {
    ToIntMsgVq value;
    // The literal is split after \xFF because a following b would be read as another hex digit.
    // Outside Windows the bytes are taken as UTF-8: FF is invalid and gives one U+FFFD, while C3
    // A9 is the valid pair for U+00E9.
    EXPECT_NO_THROW(value << "a\xFF"
                             "b"
                          << "\xC3\xA9");
#ifdef _WIN32
    // Code page 0 is the process code page on Windows (1252 in the test lane): every byte is a
    // character there.
    EXPECT_EQ(Text(value), u"a\u00FFb\u00C3\u00A9");
    EXPECT_EQ(Text(ToIntMsgVq("dir/\xFFx.cpp", 3, 4)), u"\u00FFx(3): ERROR(4): ");
#else
    EXPECT_EQ(Text(value), u"a\uFFFDb\u00E9");
    EXPECT_EQ(Text(ToIntMsgVq("dir/\xFFx.cpp", 3, 4)), u"\uFFFDx(3): ERROR(4): ");
#endif
}

// The comparisons look at the code alone and work with a bare code on either side.
TEST(ErrorValue, StartStopStatusCheck) {
    const ToIntMsgVq ok(0);
    const ToIntMsgVq failed(7);
    EXPECT_FALSE(DataCache::cErrCodeVq(0) != ok);
    EXPECT_TRUE(DataCache::cErrCodeVq(0) != failed);
    EXPECT_TRUE(failed != 0u);
    EXPECT_TRUE(failed == 7u);
}

TEST(ErrorValue, BareCodeIsThrownAsTheEnumeration) {
    // The handler matches the exact enumeration type, so a thrown plain integer would not be
    // caught by it. Another exception type and a call that returns both end at the failure below,
    // which only the matching catch skips.
    for (const std::uint32_t code : {81u, 50u, 17u}) {
        try {
            DataCache::ErrorCodeThrow(code);
        } catch (DataCache::cErrCodeVq caught) {
            EXPECT_EQ(caught, code);
            continue;
        } catch (...) {
        }
        ADD_FAILURE() << "code " << code << " not caught as cErrCodeVq";
    }
    EXPECT_THROW(DataCache::ErrorCodeThrow(DataCache::cErrInternal), DataCache::cErrCodeVq);
}

}  // namespace
