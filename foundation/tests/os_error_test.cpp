/*
 * Checks how a system error number turns into an exception with a library code and a message.
 * WinError takes a given number or the last error, PosixError takes errno, and both can be handled
 * as OSException. Code and text are looked up separately, so a number may have one without the
 * other. Numbers outside the code table get 42, the code of a plain OSException.
 */
#include "foundation/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/last_error.h"
#include "platform/testing/wine.h"

namespace oq::rgo::osdep {
namespace {

TEST(OSException, DefaultsToUnknownErrorAndCode42) {
    const OSException e;
    EXPECT_STREQ(e.what(), "Unknown error");
    EXPECT_EQ(e.NativeCode(), 0u);
    EXPECT_EQ(e.Code(), 42u);
    const OSException given(StringA("disk gone"), 21);
    EXPECT_STREQ(given.what(), "disk gone");
    EXPECT_EQ(given.NativeCode(), 21u);
    EXPECT_EQ(given.Code(), 42u);
}

// 23 has a system text on Windows (wine words it its own way); the POSIX backend knows none.
const char* Error23Text() {
#ifdef _WIN32
    return oq::testing::UnderWine() ? "CRC error" : "Data error (cyclic redundancy check)";
#else
    return "Unknown error";
#endif
}

TEST(WinError, MapsTheNumberAndTakesItsSystemText) {
    struct Case {
        std::uint32_t number;
        std::uint32_t code;
        const char* text;
    };
    // 112 has a system text but no code of its own, so it pairs a real message with 42; 99999 has
    // neither.
    const Case cases[] = {
        {2, 7, "The system cannot find the file specified"},
        {5, 0x80070005u, "Access is denied"},
        {80, 0xFFFFFF9Eu, "The file exists"},
        {23, 0xFFFFFE04u, Error23Text()},
        {112, 42, "There is not enough space on the disk"},
        {99999, 42, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const WinError e(c.number);
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(e.NativeCode(), c.number);
        EXPECT_STREQ(e.what(), c.text);
    }
}

TEST(WinError, CodeTableCoversEveryRow) {
    // Several numbers share a code, such as 2, 3 and 15 with 7. Number 0 stays 0, and the last
    // three rows fall through to 42.
    const std::uint32_t table[][2] = {
        {0, 0},   {2, 7},  {3, 7},  {15, 7}, {4, 11}, {5, 0x80070005u}, {6, 1},
        {87, 1},  {8, 2},  {14, 2}, {11, 23}, {16, 8}, {19, 8},         {32, 8},
        {33, 8},  {20, 37}, {23, 0xFFFFFE04u}, {38, 4}, {39, 9}, {80, 0xFFFFFF9Eu},
        {1, 42},  {183, 42}, {0xFFFFFFFFu, 42},
    };
    for (const auto& row : table) {
        EXPECT_EQ(WinErrorCode(row[0]), row[1]) << row[0];
        EXPECT_EQ(WinError(StringA("x"), row[0]).Code(), row[1]) << row[0];
    }
}

TEST(WinError, DefaultReadsTheLastError) {
    platform::LastErrorSet(3);
    const WinError e;
    EXPECT_EQ(e.NativeCode(), 3u);
    EXPECT_EQ(e.Code(), 7u);
    EXPECT_STREQ(e.what(), "The system cannot find the path specified");
}

TEST(WinError, GivenMessageIsKept) {
    const WinError e(StringA("custom"), 5);
    EXPECT_STREQ(e.what(), "custom");
    EXPECT_EQ(e.Code(), 0x80070005u);
}

TEST(OSException, SystemTextIsCutBeforeTheCharacterPrecedingTheFirstCr) {
    struct Case {
        const char* text;
        std::uint32_t kept;
    };
    // The cut falls one character before the first CR, which drops the full stop of "Done.": the
    // CR is at index 5, so 4 characters stay. A CR at index 0 leaves 0 instead of wrapping below
    // zero, and a text without a CR is kept whole.
    const Case cases[] = {
        {"Done.\r\n", 4}, {"\r\n", 0}, {"\r", 0}, {"a\rb\r", 0}, {"ab\r\n", 1},
        {"no line end", 11}, {"", 0},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(CutSystemText(text.data(), static_cast<std::uint32_t>(text.size())), c.kept)
            << '"' << c.text << '"';
    }
}

TEST(OSException, RefreshMessageTakesTheSystemTextOrKeepsTheMessage) {
    OSException e(StringA("old"), 5);
    e.RefreshMessage();
    EXPECT_STREQ(e.what(), "Access is denied");
    // No system text exists for 99999, and the old message wins over the "Unknown error" that
    // WinError's constructor gives for that number.
    OSException unknown(StringA("old"), 99999);
    unknown.RefreshMessage();
    EXPECT_STREQ(unknown.what(), "old");
}

TEST(PosixError, DefaultReadsErrnoAndItsText) {
    struct Case {
        int number;
        std::uint32_t code;
    };
    // ENOENT shares code 7 with Windows error 2, but EACCES gets the default 42 and not the
    // 0x80070005 of Windows error 5.
    for (const Case c : {Case{ENOENT, 7}, Case{EACCES, 42}, Case{0, 0}}) {
        SCOPED_TRACE(c.number);
        // Set right before the constructor, since a library call in between could overwrite errno.
        platform::ErrnoSet(c.number);
        const PosixError e;
        EXPECT_EQ(e.NativeCode(), static_cast<std::uint32_t>(c.number));
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(std::string(e.what()), platform::ErrnoText(c.number));
    }
    const PosixError given(StringA("open failed"), ENOENT);
    EXPECT_STREQ(given.what(), "open failed");
    EXPECT_EQ(given.Code(), 7u);
}

TEST(OSException, ThrownCopyKeepsLocationAndOwnsItsMessage) {
    std::unique_ptr<OSException> copy;
    try {
        OQ_THROW(WinError(2), "AnsiToWide", 88);
    } catch (const OSException& e) {
        EXPECT_EQ(e.Code(), 7u);  // the class's Code through the base
        // The downcast holds because the thrown object is a WinError. Copying twice and then
        // dropping the first copy shows that the message does not depend on the source object; a
        // borrowed buffer would dangle below.
        auto original = std::make_unique<WinError>(static_cast<const WinError&>(e));
        copy = std::make_unique<WinError>(*original);
        EXPECT_NE(copy->what(), original->what());
    }  // the thrown object and `original` are gone
    ASSERT_NE(copy->File(), nullptr);
    EXPECT_STREQ(copy->File(), "AnsiToWide");
    EXPECT_EQ(copy->Line(), 88u);
    EXPECT_STREQ(copy->what(), "The system cannot find the file specified");
    EXPECT_EQ(copy->Code(), 7u);
}

}  // namespace
}  // namespace oq::rgo::osdep
