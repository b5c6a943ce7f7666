/*
 * Checks the path functions mostly with tables whose rows name the style, so Windows and POSIX
 * rules are both tested on either platform. Making a path absolute without a given directory
 * differs: it reads the current directory of the process, which a fixture changes and restores.
 * POSIX style treats '\' as a separator besides '/', while in Windows style '/' counts in
 * PathSplit but not in functions such as PathCombine and PathParent, so the rows with mixed
 * separators matter.
 */
#include "foundation/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/exception.h"
#include "foundation/os_error.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/tests/string_test_util.h"
#include "platform/testing/temp_dir.h"

namespace oq::rgo::osdep {
namespace {

constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

using testing::Text;

// A path for the messages of failed expectations.
std::string Show(const char16_t* path) { return ::testing::PrintToString(std::u16string(path)); }

struct TestCase {
    PathStyle style;
    const char16_t* path;
    bool absolute;
};

TEST(Path, IsAbsoluteInBothStyles) {
    // Windows style wants two leading backslashes, or one or two letters followed by a colon and a
    // backslash: AB:\x passes, ABC:\x and 1:\x do not. A single leading backslash still depends on
    // the current drive and is not absolute.
    const TestCase cases[] = {
        {W, u"\\\\srv\\share", true}, {W, u"C:\\x", true},  {W, u"AB:\\x", true},
        {W, u"C:x", false},           {W, u"\\x", false},   {W, u"C:/x", false},
        {W, u"", false},              {W, u"1:\\x", false}, {W, u"ABC:\\x", false},
        {P, u"/x", true},             {P, u"\\x", true},    {P, u"x", false},
        {P, u"C:\\x", false},         {P, u"", false},
    };
    for (const TestCase& c : cases) {
        EXPECT_EQ(PathIsAbsolute(String(c.path), c.style), c.absolute) << Show(c.path);
    }
    EXPECT_TRUE(PathIsAbsolute(StringA("\\\\srv\\x"), W));
    EXPECT_FALSE(PathIsAbsolute(StringA("x"), P));
}

// The tests read these fields differently: `b` is the second path, the base directory or the
// expected last component, and null where the function takes one path.
struct Transform {
    PathStyle style;
    const char16_t* a;
    const char16_t* b;
    const char16_t* expected;
};

TEST(Path, CombineInBothStyles) {
    // An absolute second path replaces the first, and an empty first path adds no separator. A
    // trailing '/' is no separator for Windows style, so "C:\a/" still gets a backslash; a
    // trailing '\' is one for POSIX style and nothing is added.
    const Transform cases[] = {
        {W, u"C:\\a", u"b.txt", u"C:\\a\\b.txt"}, {W, u"C:\\a\\", u"b.txt", u"C:\\a\\b.txt"},
        {W, u"C:\\a", u"D:\\b", u"D:\\b"},        {W, u"", u"b", u"b"},
        {W, u"C:\\a/", u"b", u"C:\\a/\\b"},       {P, u"/a", u"b.txt", u"/a/b.txt"},
        {P, u"/a/", u"b", u"/a/b"},               {P, u"/a", u"/b", u"/b"},
        {P, u"", u"b", u"b"},                     {P, u"/a\\", u"b", u"/a\\b"},
        {P, u"/", u"x", u"/x"},
    };
    for (const Transform& c : cases) {
        EXPECT_EQ(Text(PathCombine(String(c.a), String(c.b), c.style)), c.expected) << Show(c.a);
    }
    const StringA narrow = PathCombine(StringA("/d\xC3\xA4"), StringA("b"), P);
    EXPECT_STREQ(narrow.CStr(), "/d\xC3\xA4/b");
}

TEST(Path, MakeAbsoluteAgainstAGivenDirectory) {
    // A lone "." gives the directory itself; other relative paths are joined as they stand,
    // without normalizing. So "./" becomes "/w/./", and the Windows path "\x", which is not
    // absolute, ends up behind a doubled separator.
    const Transform cases[] = {
        {P, u".", u"/w", u"/w"},           {P, u"x", u"/w", u"/w/x"},
        {P, u"/y", u"/w", u"/y"},          {P, u"./", u"/w", u"/w/./"},
        {W, u".", u"C:\\w", u"C:\\w"},     {W, u"x", u"C:\\w", u"C:\\w\\x"},
        {W, u"\\x", u"C:\\w", u"C:\\w\\\\x"}, {W, u"D:\\y", u"C:\\w", u"D:\\y"},
        // "." is compared ordinally: its fullwidth form and "." with a control unit are names.
        {P, u"\uFF0E", u"/w", u"/w/\uFF0E"},    {P, u".\u0001", u"/w", u"/w/.\u0001"},
        {W, u"\uFF0E", u"C:\\w", u"C:\\w\\\uFF0E"},
    };
    for (const Transform& c : cases) {
        EXPECT_EQ(Text(PathMakeAbsolute(String(c.a), String(c.b), c.style)), c.expected)
            << Show(c.a);
    }
}

// Restores the current directory of the process.
class CurrentDirectoryTest : public ::testing::Test {
protected:
    // A destructor body runs before the members are destroyed, so the process has left `dir` by
    // the time that goes away.
    ~CurrentDirectoryTest() override { std::filesystem::current_path(saved); }

    std::filesystem::path saved = std::filesystem::current_path();
    oq::testing::TempDir dir;
};

TEST_F(CurrentDirectoryTest, MakeAbsoluteUsesTheCurrentDirectory) {
    std::filesystem::current_path(dir.Path());
    const String cwd(dir.Wide().c_str());
    EXPECT_EQ(Text(PathMakeAbsolute(String(u"."))), Text(cwd));
    // The native style's separator joins them.
#ifdef _WIN32
    EXPECT_EQ(Text(PathMakeAbsolute(String(u"x"))), Text(cwd) + u"\\x");
#else
    EXPECT_EQ(Text(PathMakeAbsolute(String(u"x"))), Text(cwd) + u"/x");
#endif
}

// Windows refuses to remove a process's current directory, so paths are still made absolute
// against it there.
TEST_F(CurrentDirectoryTest, RemovedCurrentDirectoryThrowsWinErrorAt178) {
    std::filesystem::create_directory(dir.Path() / "gone");
    std::filesystem::current_path(dir.Path() / "gone");
    std::error_code error;
    const bool removed = std::filesystem::remove(dir.Path() / "gone", error);
#ifdef _WIN32
    EXPECT_FALSE(removed);
    EXPECT_EQ(Text(PathMakeAbsolute(String(u"x"))), dir.Wide("gone") + u"\\x");
    return;
#endif
    ASSERT_TRUE(removed) << error.message();
    try {
        PathMakeAbsolute(String(u"x"));
        FAIL() << "no exception";
    } catch (const WinError& e) {
        // The failure is reported as a WinError on POSIX systems as well: number 2, no such file,
        // maps to code 7.
        EXPECT_EQ(e.Code(), 7u);
        EXPECT_EQ(e.NativeCode(), 2u);
        EXPECT_STREQ(e.File(), "path");
        EXPECT_EQ(e.Line(), 178u);
    }
}

// A "." drops out and a ".." takes the component before it along: in C:\a\.\b\..\c the dot and b
// go, leaving C:\a\c. An empty result means refusal, as for a climb above the root, a component of
// three dots or a relative path with dot parts.
TEST(Path, NormalizeInBothStyles) {
    // A path without dot components comes back as it was, so "/a\b" keeps its backslash, while
    // "/a\.\b" is put together anew with '/'. In Windows style a/b is one component, which the
    // ".." after it removes whole.
    const Transform cases[] = {
        {W, u"C:\\a\\.\\b\\..\\c", nullptr, u"C:\\a\\c"},
        {W, u"C:\\a\\b\\..\\", nullptr, u"C:\\a\\"},
        {W, u"C:\\..\\x", nullptr, u""},
        {W, u"C:\\a\\...\\b", nullptr, u""},
        {W, u"C:\\a\\b", nullptr, u"C:\\a\\b"},
        {W, u"a\\..\\b", nullptr, u""},
        {W, u"C:\\.", nullptr, u"C:\\"},
        {W, u"\\\\srv\\share\\..\\x", nullptr, u"\\\\srv\\x"},
        {W, u"C:\\a\\\\b\\.", nullptr, u"C:\\a\\\\b"},
        {W, u"C:\\a/b\\..", nullptr, u"C:\\"},
        {W, u"C:/a/./b", nullptr, u""},
        {P, u"/a/./b/../c", nullptr, u"/a/c"},
        {P, u"/a/b/../", nullptr, u"/a/"},
        {P, u"/../x", nullptr, u""},
        {P, u"/a/.../b", nullptr, u""},
        {P, u"a/../b", nullptr, u""},
        {P, u"/.", nullptr, u"/"},
        {P, u"/a\\.\\b", nullptr, u"/a/b"},
        {P, u"/a\\b", nullptr, u"/a\\b"},
        {P, u"/a/\uFF0E\uFF0E/b.x", nullptr, u"/a/\uFF0E\uFF0E/b.x"},
        {P, u"/a/..\u0001/b.x", nullptr, u"/a/..\u0001/b.x"},
        {P, u"/a/b/..//", nullptr, u"/a//"},  // an empty component stays
        // Trailing separators are never stripped below the root.
        {W, u"\\\\srv\\..", nullptr, u"\\\\"},
        {W, u"\\\\.", nullptr, u"\\\\"},
        {W, u"AB:\\x\\..", nullptr, u"AB:\\"},
        {P, u"/a/..", nullptr, u"/"},
    };
    for (const Transform& c : cases) {
        EXPECT_EQ(Text(PathNormalize(String(c.a), c.style)), c.expected) << Show(c.a);
    }
    // A component holding a 0 unit is no dot component: "." followed by 0 is a name of two units.
    for (PathStyle style : {W, P}) {
        const char16_t separator = style == W ? u'\\' : u'/';
        const char16_t units[] = {separator, separator, u's', separator, u'.', 0, separator,
                                  u'b', u'.', u'x'};
        // The length is given because a string built from the pointer alone would end at the 0
        // unit at index 5.
        const std::u16string path(units, std::size(units));
        EXPECT_EQ(Text(PathNormalize(String(path.data(), static_cast<std::uint32_t>(path.size())),
                                     style)),
                  path);
    }
}

// `complete` is true when directory, name and extension are all non-empty, and in Windows style
// the drive as well; POSIX style knows no drive and leaves that part empty.
struct SplitCase {
    PathStyle style;
    const char16_t* path;
    const char16_t* drive;
    const char16_t* directory;
    const char16_t* name;
    const char16_t* extension;
    bool complete;
};

TEST(Path, SplitInBothStyles) {
    // In each row the four parts joined give the path again. The extension starts at the last dot
    // of the file name, so a.b.c splits into a.b and .c, and the dot in dir.x starts none. A colon
    // behind a UNC prefix marks no drive.
    const SplitCase cases[] = {
        {W, u"C:\\dir\\file.ext", u"C:", u"\\dir\\", u"file", u".ext", true},
        {W, u"file", u"", u"", u"file", u"", false},
        {W, u"C:\\dir.x\\file", u"C:", u"\\dir.x\\", u"file", u"", false},
        {W, u"\\\\srv\\sh\\x:y.qrv", u"", u"\\\\srv\\sh\\", u"x:y", u".qrv", false},
        {W, u"C:file.q", u"C:", u"", u"file", u".q", false},
        {W, u"C:/d/a.b.c", u"C:", u"/d/", u"a.b", u".c", true},
        {W, u"C:\\d\\", u"C:", u"\\d\\", u"", u"", false},
        {P, u"/d/x:y.qrv", u"", u"/d/", u"x:y", u".qrv", true},
        {P, u"C:\\dir\\file.ext", u"", u"C:\\dir\\", u"file", u".ext", true},
        {P, u"file.ext", u"", u"", u"file", u".ext", false},
    };
    for (const SplitCase& c : cases) {
        // The "?" shows up if a part that should be empty is left unassigned.
        String drive(u"?"), directory(u"?"), name(u"?"), extension(u"?");
        EXPECT_EQ(PathSplit(String(c.path), drive, directory, name, extension, c.style), c.complete)
            << Show(c.path);
        EXPECT_EQ(Text(drive), c.drive) << Show(c.path);
        EXPECT_EQ(Text(directory), c.directory) << Show(c.path);
        EXPECT_EQ(Text(name), c.name) << Show(c.path);
        EXPECT_EQ(Text(extension), c.extension) << Show(c.path);
    }
}

TEST(Path, SplitDirNameAndOptionalFillOnlyTheGivenParts) {
    String directory, fileName;
    // This form has two parts, so a drive stays with the directory and the extension with the
    // name.
    PathSplitDirName(String(u"/d/a.qrv"), &directory, &fileName, P);
    EXPECT_EQ(Text(directory), u"/d/");
    EXPECT_EQ(Text(fileName), u"a.qrv");
    PathSplitDirName(String(u"C:\\d\\a.qrv"), &directory, nullptr, W);
    EXPECT_EQ(Text(directory), u"C:\\d\\");

    String name(u"?"), extension(u"untouched");
    PathSplitOptional(String(u"C:\\d\\a.qrv"), nullptr, nullptr, &name, nullptr, W);
    EXPECT_EQ(Text(name), u"a");
    EXPECT_EQ(Text(extension), u"untouched");
    PathSplitOptional(String(u"/d/a.qrv"), nullptr, nullptr, nullptr, &extension, P);
    EXPECT_EQ(Text(extension), u".qrv");
}

TEST(Path, LastComponentAndParentInBothStyles) {
    const Transform cases[] = {
        // a: path, b: last component, expected: parent
        {W, u"C:\\a", u"a", u"C:\\"},         {W, u"C:\\a\\b\\", u"", u"C:\\a"},
        {W, u"C:", u"", u""},                 {W, u"AB:", u"", u""},
        {W, u"C:\\", u"", u""},               {W, u"a", u"a", u""},
        {W, u"\\\\srv\\sh\\x", u"x", u"\\\\srv\\sh"}, {W, u"C:\\a/b", u"a/b", u"C:\\"},
        {P, u"/a", u"a", u"/"},               {P, u"/a/b", u"b", u"/a"},
        {P, u"/a\\b", u"b", u"/a"},           {P, u"/", u"", u""},
        {P, u"a/b", u"b", u"a"},              {P, u"C:", u"C:", u""},
        {P, u"/a//b", u"b", u"/a"},
    };
    for (const Transform& c : cases) {
        EXPECT_EQ(Text(PathLastComponent(String(c.a), c.style)), c.b) << Show(c.a);
        EXPECT_EQ(Text(PathParent(String(c.a), c.style)), c.expected) << Show(c.a);
    }
}

TEST(Path, AppendSeparatorOnceAndRefuseTheEmptyPath) {
    // A separator is added unless the path already ends in one of its style: "C:\a/" gets a
    // backslash, "/a\" stays.
    const Transform cases[] = {
        {W, u"C:\\a", nullptr, u"C:\\a\\"}, {W, u"C:\\a\\", nullptr, u"C:\\a\\"},
        {W, u"C:\\a/", nullptr, u"C:\\a/\\"}, {P, u"/a", nullptr, u"/a/"},
        {P, u"/a\\", nullptr, u"/a\\"},
    };
    for (const Transform& c : cases) {
        String path(c.a);
        PathAppendSeparator(path, c.style);
        EXPECT_EQ(Text(path), c.expected);
    }
    StringA narrow("/d\xC3\xA4");
    PathAppendSeparator(narrow, P);
    EXPECT_STREQ(narrow.CStr(), "/d\xC3\xA4/");
    for (PathStyle style : {W, P}) {
        String empty;
        testing::ExpectThrownAt<exception::InvalidArgument>(
            [&] { PathAppendSeparator(empty, style); }, "path", 395);
    }
}

TEST(Path, VolumeLengthCoversTheUncServerAndShare) {
    // The UNC volume includes the separator behind the share if there is one: 2 + 3 + 1 + 5 + 1 =
    // 12 here, and 11 without it. POSIX style counts one leading separator, even in front of a
    // second.
    EXPECT_EQ(PathVolumeLength(String(u"\\\\srv\\share\\x"), W), 12u);
    EXPECT_EQ(PathVolumeLength(String(u"\\\\srv\\share"), W), 11u);
    EXPECT_EQ(PathVolumeLength(String(u"C:\\x"), W), 3u);
    EXPECT_EQ(PathVolumeLength(String(u"x"), W), 0u);
    EXPECT_EQ(PathVolumeLength(String(u"/x"), P), 1u);
    EXPECT_EQ(PathVolumeLength(String(u"\\\\srv"), P), 1u);
}

}  // namespace
}  // namespace oq::rgo::osdep
