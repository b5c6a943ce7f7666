/*
 * Exercises path queries, deletes, moves, directory calls and descriptor I/O on real files,
 * holding Windows and POSIX to nearly the same expectations. A test sets its scene through the
 * fixture or std::filesystem, makes the call under test, and often confirms the outcome on disk by
 * that second route. Failures arrive over two channels: the Crt functions return -1 and set errno,
 * while the bool functions return false and leave a code for LastErrorGet. The fault tests arm a
 * failure first, because it counts or limits the calls that come after it.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wine.h"

namespace oq::platform {
namespace {

namespace fs = std::filesystem;

// Whether a child process would inherit the numbered file: FD_CLOEXEC clear on POSIX, the
// handle's HANDLE_FLAG_INHERIT set on Windows.
bool Inherited(int fd) {
#ifdef _WIN32
    DWORD flags = 0;
    GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &flags);
    return (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    // F_GETFD gives -1 for a bad descriptor, which has the FD_CLOEXEC bit set and so reads as "not
    // inherited". Check that fd is valid before trusting a false result.
    return (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0;
#endif
}

// GoogleTest constructs a new fixture for each test, so every test has a `dir` object of its own.
class FsTest : public ::testing::Test {
  protected:
    void WriteFile(const std::string& name, const std::string& content) {
        dir.Write(name, content);
    }
    std::string ReadFile(const std::string& name) { return dir.Read(name); }
    void ClearOwnerWrite(const std::string& name) {
        // The remove option clears this one bit and keeps the rest; the default option would
        // replace the whole mode with owner_write.
        fs::permissions(dir.Path() / name, fs::perms::owner_write, fs::perm_options::remove);
    }
    std::u16string Path(const std::string& name) { return dir.Wide(name); }
    int Open(const std::string& name, int flags) {
        // The mode counts only when the open creates a file, so passing it with plain read or
        // write flags is harmless.
        return CrtOpen(Path(name).c_str(), flags, kCrtModeRead | kCrtModeWrite);
    }

    // Path() serves std::filesystem and Wide() the char16_t functions; both must name the same
    // directory, or the checks on disk would look elsewhere.
    oq::testing::TempDir dir;
};

TEST_F(FsTest, PathInfoReportsKindSizeAndReadOnly) {
    WriteFile("f", "12345");
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("f").c_str(), info));
    EXPECT_FALSE(info.isDirectory);
    EXPECT_FALSE(info.readOnly);
    EXPECT_EQ(info.size, 5u);
    ClearOwnerWrite("f");
    // The same `info` is filled again, so readOnly has to be overwritten and not left at its
    // earlier false.
    ASSERT_TRUE(PathInfoGet(Path("f").c_str(), info));
    EXPECT_TRUE(info.readOnly);

    EXPECT_FALSE(PathInfoGet(Path("missing").c_str(), info));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
}

TEST_F(FsTest, PathInfoFollowsALinkUnlessAskedNotTo) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no directory symlinks";
    fs::create_directory(dir.Path() / "d");
    fs::create_directory_symlink(dir.Path() / "d", dir.Path() / "link");
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("link").c_str(), info));
    EXPECT_TRUE(info.isDirectory);
    EXPECT_FALSE(info.isLink);
    // With false as the third argument the link itself is described: it reports isLink and not
    // isDirectory, although its target is a directory.
    ASSERT_TRUE(PathInfoGet(Path("link").c_str(), info, false));
    EXPECT_FALSE(info.isDirectory);
    EXPECT_TRUE(info.isLink);
}

// POSIX names are UTF-8, where a lone surrogate has no spelling: it is an invalid name. Windows
// names are any 16-bit units: a lone surrogate is a name of its own, missing here.
#ifdef _WIN32
constexpr std::uint32_t kLoneSurrogateError = kErrorFileNotFound;
// Errno counterpart of the constant above. The same bad name is tried through PathInfoGet, which
// reports by last error, and CrtOpen, which reports by errno, so the two values must change
// together.
constexpr int kLoneSurrogateErrno = ENOENT;
#else
constexpr std::uint32_t kLoneSurrogateError = kErrorInvalidName;
constexpr int kLoneSurrogateErrno = EILSEQ;
#endif

TEST_F(FsTest, BackslashesSeparateAndLoneSurrogatesNameNoOtherFile) {
    fs::create_directory(dir.Path() / "sub");
    // On POSIX a backslash is an ordinary character in a name, so the file lands inside "sub" only
    // if the separators are translated first.
    std::u16string path = dir.Wide() + u"\\sub\\f";
    const int fd = CrtOpen(path.c_str(), kCrtWrOnly | kCrtCreat, kCrtModeRead | kCrtModeWrite);
    ASSERT_GE(fd, 0);
    CrtClose(fd);
    EXPECT_TRUE(fs::exists(dir.Path() / "sub" / "f"));

    // The replacement character would name another file.
    std::ofstream(dir.Path() / u"\uFFFD") << "other";
    PathInfo info;
    EXPECT_FALSE(PathInfoGet((dir.Wide() + u"/\xD800").c_str(), info));
    EXPECT_EQ(LastErrorGet(), kLoneSurrogateError);
    EXPECT_EQ(CrtOpen((dir.Wide() + u"/\xDC00").c_str(), kCrtRdOnly, 0), -1);
    EXPECT_EQ(errno, kLoneSurrogateErrno);
    // The file named U+FFFD is found here, so the refusals above show that neither surrogate was
    // converted to that character on the way.
    EXPECT_TRUE(PathInfoGet((dir.Wide() + u"/\xFFFD").c_str(), info));
}

TEST_F(FsTest, FileDeleteRefusesDirectoriesAndReadOnlyFiles) {
    WriteFile("f", "x");
    WriteFile("ro", "x");
    // POSIX unlink looks at the folder's permissions and not the file's, so refusing "ro" takes a
    // check of its own before the delete.
    ClearOwnerWrite("ro");
    fs::create_directory(dir.Path() / "d");
    for (const char* name : {"d", "ro"}) {
        // Both passes expect the same code. Without the reset, the error left by "d" could satisfy
        // the check for "ro".
        LastErrorSet(0);
        EXPECT_FALSE(FileDelete(Path(name).c_str())) << name;
        EXPECT_EQ(LastErrorGet(), kErrorAccessDenied) << name;
        EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    }
    EXPECT_TRUE(FileDelete(Path("f").c_str()));
    EXPECT_FALSE(fs::exists(dir.Path() / "f"));
    EXPECT_FALSE(FileDelete(Path("f").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
}

TEST_F(FsTest, FileMoveReplacesFilesButNotDirectoriesOrReadOnlyTargets) {
    WriteFile("a", "new");
    WriteFile("b", "old");
    WriteFile("ro", "kept");
    ClearOwnerWrite("ro");
    fs::create_directory(dir.Path() / "emptyDir");
    for (const char* target : {"emptyDir", "ro"}) {
        LastErrorSet(0);
        EXPECT_FALSE(FileMove(Path("a").c_str(), Path(target).c_str())) << target;
        EXPECT_EQ(LastErrorGet(), kErrorAccessDenied) << target;
    }
    EXPECT_EQ(ReadFile("ro"), "kept");
    EXPECT_TRUE(fs::is_directory(dir.Path() / "emptyDir"));

    // Succeeds only if "a" outlived the two refused moves, so this also checks that a refusal
    // keeps the source.
    ASSERT_TRUE(FileMove(Path("a").c_str(), Path("b").c_str()));
    EXPECT_EQ(ReadFile("b"), "new");
    // "a" went away with the move above and "c" never existed, so the error can only concern the
    // source.
    EXPECT_FALSE(FileMove(Path("a").c_str(), Path("c").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
}

// Moving a file onto another of its names leaves only the target name, as Windows does; a move
// onto its own name changes nothing.
TEST_F(FsTest, FileMoveOntoAnotherNameOfTheSameFileLeavesTheTarget) {
    WriteFile("a", "content");
    std::error_code error;
    fs::create_hard_link(dir.Path() / "a", dir.Path() / "b", error);
    if (error) GTEST_SKIP() << "no hard links here";
    // Wine's move is the POSIX rename, which keeps both names.
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine keeps both names";
    // POSIX rename reports success and does nothing when both names are links to one file, so "a"
    // disappears only if the move removes it explicitly.
    ASSERT_TRUE(FileMove(Path("a").c_str(), Path("b").c_str()));
    EXPECT_FALSE(fs::exists(dir.Path() / "a"));
    EXPECT_EQ(ReadFile("b"), "content");
    // "b" is now the file's only name, and "/./b" is another spelling of it. Treating the pair
    // like two hard links would remove that last name and lose the content.
    ASSERT_TRUE(FileMove(Path("b").c_str(), (dir.Wide() + u"/./b").c_str()));
    EXPECT_EQ(ReadFile("b"), "content");
}

TEST_F(FsTest, FileMoveToAnotherDeviceGives17) {
    const fs::path other = "/dev/shm";
    if (!fs::is_directory(other)) GTEST_SKIP() << "no /dev/shm";
    WriteFile("a", "x");
    // The target lies outside `dir`, so it borrows the temporary directory's name to keep apart
    // from targets of runs using other directories.
    const fs::path target = other / ("oq-test-move-" + dir.Path().filename().string());
    if (FileMove(Path("a").c_str(), target.u16string().c_str())) {
        // A successful move has put the file where `dir` does not reach, so it is removed here
        // before skipping.
        fs::remove(target);
        GTEST_SKIP() << "/dev/shm is on the same device";
    }
    EXPECT_EQ(LastErrorGet(), kErrorNotSameDevice);
}

TEST_F(FsTest, DirectoriesCreateAndRemoveWithMsvcErrnoNumbers) {
    EXPECT_EQ(CrtMkdir(Path("d").c_str()), 0);
    EXPECT_EQ(CrtMkdir(Path("d").c_str()), -1);
    // The literal numbers pin the MSVC values: 17 for a name that exists, and 2 below for a
    // missing parent, which is not created.
    EXPECT_EQ(errno, 17);
    EXPECT_EQ(CrtMkdir(Path("missing/d").c_str()), -1);
    EXPECT_EQ(errno, 2);
    WriteFile("d/f", "x");
    EXPECT_EQ(CrtRmdir(Path("d").c_str()), -1);
    fs::remove(dir.Path() / "d" / "f");
    EXPECT_EQ(CrtRmdir(Path("d").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "d"));
}

TEST_F(FsTest, CrtFilesOpenCloseOnExecAndHandleSizesBeyond32Bits) {
    const int fd = Open("f", kCrtRdWr | kCrtCreat | kCrtBinary);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Inherited(fd));
    EXPECT_EQ(CrtWrite(fd, "hello", 5), 5);
    EXPECT_EQ(CrtCommit(fd), 0);
    // 0x100000001 is 2^32 + 1. A size cut to 32 bits would become 1, and the file_size check would
    // then see 1 byte.
    EXPECT_EQ(CrtChangeSize(fd, 0x100000001), 0);
    EXPECT_EQ(fs::file_size(dir.Path() / "f"), 0x100000001u);
    // Shrinking keeps the first two bytes of "hello", and comes before ReadFile so that "he" is
    // read back and not over 4 GiB.
    EXPECT_EQ(CrtChangeSize(fd, 2), 0);
    EXPECT_EQ(CrtClose(fd), 0);
    EXPECT_EQ(ReadFile("f"), "he");

    const int reader = Open("f", kCrtRdOnly);
    char buffer[8];
    // Eight bytes are requested but two exist: a short count is no error, and the next read
    // returns 0 for end of file.
    EXPECT_EQ(CrtRead(reader, buffer, sizeof buffer), 2);
    EXPECT_EQ(CrtRead(reader, buffer, sizeof buffer), 0);
    CrtClose(reader);

    EXPECT_EQ(Open("f", kCrtWrOnly | kCrtCreat | kCrtExcl), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Open("missing", kCrtRdOnly), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FsTest, CreatedWithoutWritePermissionIsReadOnly) {
    // The descriptor is opened for writing although the mode grants only reading: the mode marks
    // the new file and does not limit this open.
    const int fd = CrtOpen(Path("ro").c_str(), kCrtWrOnly | kCrtCreat, kCrtModeRead);
    ASSERT_GE(fd, 0);
    CrtClose(fd);
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("ro").c_str(), info));
    EXPECT_TRUE(info.readOnly);
}

// _wopen refuses write access to a read-only file, so a truncating open cannot empty it; on
// POSIX the owner-write bit is checked, since root could write the file anyway.
TEST_F(FsTest, CrtOpenRefusesWriteAccessToAReadOnlyFile) {
    WriteFile("ro", "keep");
    ClearOwnerWrite("ro");
    for (int access : {kCrtWrOnly, kCrtRdWr}) {
        errno = 0;
        // kCrtTrunc empties a file as part of opening it, so the refusal has to come before the
        // open; the content check after the loop would catch a late one.
        EXPECT_EQ(Open("ro", access | kCrtTrunc | kCrtBinary), -1) << access;
        EXPECT_EQ(errno, EACCES) << access;
    }
    EXPECT_EQ(ReadFile("ro"), "keep");
    const int reader = Open("ro", kCrtRdOnly);
    EXPECT_GE(reader, 0);
    CrtClose(reader);
}

TEST_F(FsTest, PermissionsCopyCopiesTheModeBitsOrTheReadOnlyAttribute) {
    WriteFile("from", "x");
    WriteFile("to", "y");
    fs::permissions(dir.Path() / "from", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(PermissionsCopy(Path("from").c_str(), Path("to").c_str()));
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("to").c_str(), info));
    EXPECT_TRUE(info.readOnly);
#ifndef _WIN32
    // Windows has no mode bits to copy, only the read-only attribute.
    EXPECT_EQ(fs::status(dir.Path() / "to").permissions(),
              fs::perms::owner_read | fs::perms::group_read);
#endif
    // "to" is read-only by now, so the next copy must be able to change a read-only target and to
    // clear the state as well as set it.
    fs::permissions(dir.Path() / "from", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(PermissionsCopy(Path("from").c_str(), Path("to").c_str()));
    ASSERT_TRUE(PathInfoGet(Path("to").c_str(), info));
    EXPECT_FALSE(info.readOnly);
    EXPECT_FALSE(PermissionsCopy(Path("missing").c_str(), Path("to").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
}

TEST_F(FsTest, OpenFaultDeniesTheKthOpenOnly) {
    WriteFile("f", "x");
    // Counts the opens from here: the first succeeds, the second fails with EACCES, and the third
    // succeeds without a reset.
    fault::OpenAccessDeniedNth(2);
    const int first = Open("f", kCrtRdOnly);
    EXPECT_GE(first, 0);
    EXPECT_EQ(Open("f", kCrtRdOnly), -1);
    EXPECT_EQ(errno, EACCES);
    const int third = Open("f", kCrtRdOnly);
    EXPECT_GE(third, 0);
    CrtClose(first);
    CrtClose(third);
}

TEST_F(FsTest, WriteLimitWritesShortThenFailsAsDiskFull) {
    const int fd = Open("f", kCrtWrOnly | kCrtCreat);
    ASSERT_GE(fd, 0);
    fault::WriteLimit(10);
    EXPECT_EQ(CrtWrite(fd, "0123456", 7), 7);
    // Seven of the ten allowed bytes are used, so three remain: "789" reaches the file, yet the
    // call returns -1 because the rest did not fit. The final content shows those bytes are kept.
    EXPECT_EQ(CrtWrite(fd, "789abcdef", 9), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(CrtWrite(fd, "x", 1), -1);
    fault::FileReset();
    // Lifting the limit makes the same descriptor usable again, and it continues after byte ten.
    EXPECT_EQ(CrtWrite(fd, "!", 1), 1);
    CrtClose(fd);
    EXPECT_EQ(ReadFile("f"), "0123456789!");
}

TEST_F(FsTest, ReadFaultFailsTheKthReadWithIoError) {
    WriteFile("f", "abc");
    const int fd = Open("f", kCrtRdOnly);
    fault::ReadFailNth(2);
    char unit;
    EXPECT_EQ(CrtRead(fd, &unit, 1), 1);
    EXPECT_EQ(CrtRead(fd, &unit, 1), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(CrtRead(fd, &unit, 1), 1);
    // Getting 'b' shows that the failed read consumed nothing: the position stayed after 'a'.
    EXPECT_EQ(unit, 'b');
    CrtClose(fd);
}

TEST_F(FsTest, MoveAndDeleteFaultsFailTheKthCallOnlyAndAreCounted) {
    WriteFile("a", "1");
    WriteFile("b", "2");
    fault::MoveFailNth(2);
    EXPECT_TRUE(FileMove(Path("a").c_str(), Path("c").c_str()));
    EXPECT_FALSE(FileMove(Path("c").c_str(), Path("a").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    // An injected failure must leave the disk untouched, so the file is still under "c" and the
    // third move can take it back.
    EXPECT_EQ(ReadFile("c"), "1");
    EXPECT_TRUE(FileMove(Path("c").c_str(), Path("a").c_str()));
    fault::DeleteFailNth(1);
    EXPECT_FALSE(FileDelete(Path("b").c_str()));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    EXPECT_EQ(ReadFile("b"), "2");
    EXPECT_TRUE(FileDelete(Path("b").c_str()));
    const fault::FileCalls calls = fault::FileCallsGet();
    // Refused calls count too: two moves succeeded and one failed, and one delete failed before
    // one succeeded.
    EXPECT_EQ(calls.moves, 3U);
    EXPECT_EQ(calls.deletes, 2U);
    fault::FileReset();
    EXPECT_EQ(fault::FileCallsGet().moves, 0U);
}

TEST_F(FsTest, FileIdentityTellsOneFileFromTwo) {
    WriteFile("a", "1");
    // Both files hold the same byte, so an identity drawn from size or content would wrongly make
    // them equal.
    WriteFile("b", "1");
    fs::create_directory(dir.Path() / "d");
    FileIdentity a;
    FileIdentity again;
    FileIdentity b;
    FileIdentity folder;
    ASSERT_TRUE(FileIdentityGet(Path("a").c_str(), a));
    ASSERT_TRUE(FileIdentityGet(Path("a").c_str(), again));
    ASSERT_TRUE(FileIdentityGet(Path("b").c_str(), b));
    ASSERT_TRUE(FileIdentityGet(Path("d").c_str(), folder));
    EXPECT_TRUE(a == again);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == folder);
    // A file held without sharing still answers.
    const FileHandle held =
        FileOpen(Path("a").c_str(), FileAccess::ReadWrite, FileDisposition::OpenExisting);
    ASSERT_NE(held, kInvalidFileHandle);
    FileIdentity whileHeld;
    // On Windows the ReadWrite handle shares nothing, so a lookup that asked for read access to
    // the data would be refused here.
    EXPECT_TRUE(FileIdentityGet(Path("a").c_str(), whileHeld));
    EXPECT_TRUE(whileHeld == a);
    FileClose(held);
    // A second name of the file: a hard link, and on Windows another letter case.
    fs::create_hard_link(dir.Path() / "a", dir.Path() / "link");
    FileIdentity link;
    ASSERT_TRUE(FileIdentityGet(Path("link").c_str(), link));
    EXPECT_TRUE(link == a);
#ifdef _WIN32
    FileIdentity upper;
    ASSERT_TRUE(FileIdentityGet(Path("A").c_str(), upper));
    EXPECT_TRUE(upper == a);
#endif
    FileIdentity missing;
    EXPECT_FALSE(FileIdentityGet(Path("none").c_str(), missing));
}

}  // namespace
}  // namespace oq::platform
