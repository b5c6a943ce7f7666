/*
 * Runs the free file functions against real files in a temporary directory and compares their
 * answers with what the platform layer reports. The age tests set exact last-write times first,
 * because the comparison works on coarse time windows and the clock would make the results random.
 * The text tests need no files: they feed strings to the line-end cutter, then check the finished
 * system messages.
 */
#include "foundation/file_functions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/tests/file_io_test_util.h"
#include "platform/file.h"
#include "platform/last_error.h"

namespace oq::util::file {
namespace {

namespace fs = std::filesystem;
using testing::Text;

class FileFunctionsTest : public testing::FileLayerTest {
  protected:
    // Sets the last-write time of a file as a FILETIME (100 ns units since 1601).
    void SetFileTime(const std::string& name, std::uint64_t fileTime) const {
        using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
        // FILETIME counts from 1601 and sys_time from 1970, so the distance is subtracted before
        // the value becomes a time point.
        constexpr std::int64_t kUnixEpoch = 116444736000000000;  // 1970 as a FILETIME
        const std::chrono::sys_time<Ticks> time{
            Ticks(static_cast<std::int64_t>(fileTime) - kUnixEpoch)};
        // The epoch of the file clock depends on the standard library, so the time goes through
        // from_sys instead of being used as a raw count.
        fs::last_write_time(dir.Path() / name, fs::file_time_type::clock::from_sys(time));
    }
};

// A window of FileIsOlder: 2^32 x 100 ns, about 429.5 s. This one starts in 2021.
constexpr std::uint64_t kWindow = std::uint64_t{30800000} << 32;
constexpr std::uint64_t kSecond = 10000000;

TEST_F(FileFunctionsTest, FileIsOlderComparesWholeWindowsOfExactPaths) {
    dir.Write("a", "x");
    dir.Write("b", "x");
    EXPECT_TRUE(FileIsOlder(String("missing"), String("b")));
    // A missing first file counts as older even when the second is missing too; a missing second
    // file does not make an existing first one older.
    EXPECT_TRUE(FileIsOlder(String("missing"), String("missing2")));
    EXPECT_FALSE(FileIsOlder(String("a"), String("missing")));

    // Both times lie in the window that starts at kWindow, so neither file is older although they
    // are 390 s apart.
    SetFileTime("a", kWindow + 10 * kSecond);
    SetFileTime("b", kWindow + 400 * kSecond);
    EXPECT_FALSE(FileIsOlder(String("a"), String("b")));
    EXPECT_FALSE(FileIsOlder(String("b"), String("a")));

    // Now 2 s are enough, because the window boundary lies between them: the upper 32 bits are
    // 30799999 for "a" and 30800000 for "b".
    SetFileTime("a", kWindow - kSecond);
    SetFileTime("b", kWindow + kSecond);
    EXPECT_TRUE(FileIsOlder(String("a"), String("b")));
    EXPECT_FALSE(FileIsOlder(String("b"), String("a")));

    // "a*" names no file, whatever "ab" is: a search would take it for "ab".
    dir.Write("ab", "x");
    // Two windows later than "b", so an answer taken from "ab" would be false and show up below.
    SetFileTime("ab", kWindow + (std::uint64_t{2} << 32));
    EXPECT_TRUE(FileIsOlder(String("a*"), String("b")));
    EXPECT_TRUE(FileIsOlder(String("a?"), String("b")));
    // Where "ab" is the only name a search could find, it would answer for "ab": false.
    fs::create_directory(dir.Path() / "d");
    dir.Write("d/ab", "x");
    SetFileTime("d/ab", kWindow + (std::uint64_t{2} << 32));
    EXPECT_TRUE(FileIsOlder(String("d/a*"), String("b")));
    EXPECT_TRUE(FileIsOlder(String("d/a?"), String("b")));
}

TEST_F(FileFunctionsTest, FileIsReadOnlyFollowsTheAttribute) {
    EXPECT_FALSE(FileIsReadOnly(String("missing")));
    dir.Write("f", "x");
    EXPECT_FALSE(FileIsReadOnly(String("f")));
    ASSERT_TRUE(platform::FileReadOnlySet(Path("f").c_str(), true));
    EXPECT_TRUE(FileIsReadOnly(String("f")));
}

TEST_F(FileFunctionsTest, TempPathEndsInTheSeparator) {
    const rgo::String path = TempPathGet();
    ASSERT_FALSE(path.IsEmpty());
    // End() is one past the last character; the assertion above keeps this from reading before an
    // empty text.
    const char16_t last = *(path.End() - 1);
    EXPECT_TRUE(last == u'/' || last == u'\\');
    std::u16string platformPath;
    ASSERT_TRUE(platform::TempDirectoryGet(platformPath));
    EXPECT_EQ(Text(path), platformPath);
}

TEST(SystemErrorTextTest, CutsOneTrailingLineEnd) {
    EXPECT_TRUE(SystemErrorText(0xDEADu).IsEmpty());
    struct Case {
        std::u16string text;
        std::u16string kept;
    };
    const Case cases[] = {
        {u"Whole text", u"Whole text"},   {u"Cut.\r\n", u"Cut."},       {u"\r\n", u""},
        {u"Twice\r\n\r\n", u"Twice\r\n"}, {u"Only LF\n", u"Only LF\n"}, {u"\n", u"\n"},
    };
    for (const Case& c : cases) {
        // The length is passed separately. A cut takes one "\r\n" pair: "Twice\r\n\r\n" keeps its
        // first pair, and a lone "\n" stays.
        const rgo::String kept =
            SystemTextWithoutLineEnd(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(Text(kept), c.kept);
    }
    std::u16string system;
    ASSERT_TRUE(platform::SystemMessageText(platform::kErrorAccessDenied, system));
    // Putting one pair back must give the raw system text, which shows that nothing else was
    // removed.
    EXPECT_EQ(Text(SystemErrorText(platform::kErrorAccessDenied)) + u"\r\n", system);
}

// Every backend gives Windows' own English texts, also where the system words them otherwise
// (wine has "Access denied.").
TEST(SystemErrorTextTest, TableHoldsTheWindowsEnglishTexts) {
    struct Case {
        std::uint32_t error;
        const char16_t* text;
    };
    const Case cases[] = {
        {2, u"The system cannot find the file specified."},
        {3, u"The system cannot find the path specified."},
        {5, u"Access is denied."},
        {32, u"The process cannot access the file because it is being used by another process."},
        {112, u"There is not enough space on the disk."},
        {123, u"The filename, directory name, or volume label syntax is incorrect."},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(SystemErrorText(c.error)), c.text) << c.error;
}

}  // namespace
}  // namespace oq::util::file
