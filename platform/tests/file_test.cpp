/*
 * Tests the file layer against a fresh temporary folder for each test: opening and sharing,
 * reading and writing, copy, move and delete, times, full paths and temporary names. Most tests
 * set up files through the folder object, act through the platform calls, then read the content
 * back by a separate route. Failures are checked by clearing the last error, making the call and
 * reading the error before anything else runs. Handles must be closed before content is read back,
 * because an open writer excludes other opens. Tests that arm a fault rely on it hitting the next
 * matching call, so the order of calls matters.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "platform/current_dir.h"
#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/path_style.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wine.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace oq::platform {
namespace {

namespace fs = std::filesystem;

// An open handle, closed when the test is done with it.
class Handle {
  public:
    // Takes over a handle that may be invalid, so a failed open can be wrapped first and tested
    // with IsOpen afterwards.
    explicit Handle(FileHandle file) : file(file) {}
    ~Handle() {
        if (file != kInvalidFileHandle) FileClose(file);
    }
    // Not copyable, since two owners would close the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool IsOpen() const { return file != kInvalidFileHandle; }
    // Lends the handle: this object still closes it, so callers must not.
    FileHandle Get() const { return file; }

  private:
    FileHandle file;
};

// The test framework builds a new fixture for each test, so short names such as "f" never meet a
// file left by another test.
class FileTest : public ::testing::Test {
  protected:
    std::u16string Path(const std::string& name) const { return dir.Wide(name); }
    // Returns a bare handle, which the caller must wrap in Handle or close itself.
    FileHandle Open(const std::string& name, FileAccess access, FileDisposition disposition) {
        return FileOpen(Path(name).c_str(), access, disposition);
    }
    // Expects the open to fail with `error`.
    void ExpectRefused(const std::u16string& path, FileAccess access, FileDisposition disposition,
                       std::uint32_t error) {
        // Cleared first so that a code left by an earlier call cannot pass for the expected one.
        LastErrorSet(0);
        // Wrapped so that a file which opens against expectation is closed again and does not
        // block later steps. The wrapper outlives the error check below, so its close cannot
        // disturb the code being read.
        Handle refused(FileOpen(path.c_str(), access, disposition));
        EXPECT_FALSE(refused.IsOpen());
        EXPECT_EQ(LastErrorGet(), error);
    }
    std::string Content(const std::string& name) const { return dir.Read(name); }

    oq::testing::TempDir dir;
};

// The read-only test walks all of these because they differ in what they do to an existing file:
// two keep its content and CreateAlways empties it.
constexpr FileDisposition kAllDispositions[] = {
    FileDisposition::OpenExisting, FileDisposition::OpenAlways, FileDisposition::CreateAlways};

TEST_F(FileTest, DispositionsCreateEmptyOrRefuse) {
    ExpectRefused(Path("missing"), FileAccess::ReadWrite, FileDisposition::OpenExisting,
                  kErrorFileNotFound);
    ExpectRefused(Path("missing"), FileAccess::Read, FileDisposition::OpenExisting,
                  kErrorFileNotFound);
    // OpenAlways creates a missing file but not a missing folder, and the error tells the two
    // apart: path not found here, file not found above.
    ExpectRefused(Path("nodir/f"), FileAccess::ReadWrite, FileDisposition::OpenAlways,
                  kErrorPathNotFound);

    dir.Write("f", "12345");
    {
        // The inner blocks close each handle before the content is read, which an open ReadWrite
        // handle would prevent on Windows.
        Handle kept(Open("f", FileAccess::ReadWrite, FileDisposition::OpenAlways));
        ASSERT_TRUE(kept.IsOpen());
    }
    EXPECT_EQ(Content("f"), "12345");
    {
        // CreateAlways on the same five bytes leaves none, although nothing is written through the
        // handle.
        Handle emptied(Open("f", FileAccess::ReadWrite, FileDisposition::CreateAlways));
        ASSERT_TRUE(emptied.IsOpen());
    }
    EXPECT_EQ(Content("f"), "");
    {
        Handle created(Open("new", FileAccess::ReadWrite, FileDisposition::OpenAlways));
        ASSERT_TRUE(created.IsOpen());
    }
    EXPECT_TRUE(fs::exists(dir.Path() / "new"));
}

// The danger is CreateAlways: if the file were emptied before the attribute was checked, the open
// would still be refused but the content would be gone.
TEST_F(FileTest, ReadOnlyAttributeRefusesWriteAccessWithoutEmptying) {
    dir.Write("ro", "12345");
    ASSERT_TRUE(FileReadOnlySet(Path("ro").c_str(), true));
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("ro").c_str(), info));
    EXPECT_TRUE(info.readOnly);
    for (const FileDisposition disposition : kAllDispositions) {
        ExpectRefused(Path("ro"), FileAccess::ReadWrite, disposition, kErrorAccessDenied);
    }
    EXPECT_EQ(Content("ro"), "12345");
    Handle reader(Open("ro", FileAccess::Read, FileDisposition::OpenExisting));
    EXPECT_TRUE(reader.IsOpen());

    // The reader is still open here, so changing the attribute must not count as a sharing
    // conflict.
    ASSERT_TRUE(FileReadOnlySet(Path("ro").c_str(), false));
    ASSERT_TRUE(PathInfoGet(Path("ro").c_str(), info));
    EXPECT_FALSE(info.readOnly);
}

// POSIX itself lets a directory be opened for reading, so the first refusal needs a check by the
// platform layer. The access denied code is the one Windows gives.
TEST_F(FileTest, DirectoriesRefuseBothAccesses) {
    fs::create_directory(dir.Path() / "d");
    ExpectRefused(Path("d"), FileAccess::Read, FileDisposition::OpenExisting, kErrorAccessDenied);
    ExpectRefused(Path("d"), FileAccess::ReadWrite, FileDisposition::OpenAlways,
                  kErrorAccessDenied);
}

// The sharing rule is many readers or one writer. A writer shuts out both accesses, and a reader
// lets in other readers but no writer.
TEST_F(FileTest, ShareModesConflictAcrossSpellingsWithoutEmptying) {
    fs::create_directory(dir.Path() / "d");
    dir.Write("d/f", "12345");
    // The same file under different text: a conflict table keyed by the path string would miss it.
    const std::u16string other = Path("d/./f");
    {
        Handle writer(Open("d/f", FileAccess::ReadWrite, FileDisposition::OpenExisting));
        ASSERT_TRUE(writer.IsOpen());
        ExpectRefused(other, FileAccess::ReadWrite, FileDisposition::OpenExisting,
                      kErrorSharingViolation);
        ExpectRefused(other, FileAccess::Read, FileDisposition::OpenExisting,
                      kErrorSharingViolation);
    }
    {
        Handle reader(Open("d/f", FileAccess::Read, FileDisposition::OpenExisting));
        Handle second(FileOpen(other.c_str(), FileAccess::Read, FileDisposition::OpenExisting));
        EXPECT_TRUE(reader.IsOpen());
        EXPECT_TRUE(second.IsOpen());
        // CreateAlways is used so that a refusal coming after the truncation would show up as lost
        // content below.
        ExpectRefused(other, FileAccess::ReadWrite, FileDisposition::CreateAlways,
                      kErrorSharingViolation);
    }
    EXPECT_EQ(Content("d/f"), "12345");
    // Closing releases the share mode.
    Handle writer(Open("d/f", FileAccess::ReadWrite, FileDisposition::OpenExisting));
    EXPECT_TRUE(writer.IsOpen());
}

// POSIX by itself allows an open file to be unlinked or renamed, so both refusals depend on the
// layer testing for a holder first. A handle opened just for reading is enough to block them.
TEST_F(FileTest, DeleteAndMoveRefuseFilesThatAHandleHolds) {
    dir.Write("f", "12345");
    {
        Handle reader(Open("f", FileAccess::Read, FileDisposition::OpenExisting));
        ASSERT_TRUE(reader.IsOpen());
        LastErrorSet(0);
        EXPECT_FALSE(FileDelete(Path("f").c_str()));
        EXPECT_EQ(LastErrorGet(), kErrorSharingViolation);
        LastErrorSet(0);
        EXPECT_FALSE(FileMove(Path("f").c_str(), Path("g").c_str()));
        EXPECT_EQ(LastErrorGet(), kErrorSharingViolation);
        // The probe released its lock: the handle still reads.
        char byte = 0;
        std::uint32_t done = 0;
        EXPECT_TRUE(FileRead(reader.Get(), &byte, 1, done));
        // The first byte, not a later one, also shows that the refused calls left the handle's
        // position at the start.
        EXPECT_EQ(byte, '1');
    }
    EXPECT_EQ(Content("f"), "12345");
    // The same two calls succeed once the reader is closed, so the open handle was what blocked
    // them.
    EXPECT_TRUE(FileMove(Path("f").c_str(), Path("g").c_str()));
    EXPECT_TRUE(FileDelete(Path("g").c_str()));
    EXPECT_FALSE(fs::exists(dir.Path() / "g"));
}

TEST_F(FileTest, ReadWriteSeekSizeAndEnd) {
    // Held by pointer so that the handle can be closed in the middle of the test, before the
    // content is read back.
    auto file =
        std::make_unique<Handle>(Open("f", FileAccess::ReadWrite, FileDisposition::CreateAlways));
    ASSERT_TRUE(file->IsOpen());
    std::uint32_t done = 0;
    ASSERT_TRUE(FileWrite(file->Get(), "0123456789", 10, done));
    EXPECT_EQ(done, 10u);
    std::uint64_t size = 0;
    ASSERT_TRUE(FileSizeGet(file->Get(), size));
    EXPECT_EQ(size, 10u);

    char buffer[16] = {};
    // From offset 7 of 10 bytes, a request for 16 yields the last 3. The next read, at the end,
    // still succeeds and reports 0 bytes: end of file is not an error.
    ASSERT_TRUE(FileSeek(file->Get(), 7));
    ASSERT_TRUE(FileRead(file->Get(), buffer, 16, done));
    EXPECT_EQ(std::string(buffer, done), "789");  // short only at the end
    ASSERT_TRUE(FileRead(file->Get(), buffer, 16, done));
    EXPECT_EQ(done, 0u);

    LastErrorSet(0);
    // Two to the power of 63 is one more than a signed 64-bit offset can hold. Only some nonzero
    // error is required, not a particular code.
    EXPECT_FALSE(FileSeek(file->Get(), 1ull << 63));
    EXPECT_NE(LastErrorGet(), 0u);

    // FileEndSet cuts at the current position, so the seek decides the new size: 10 bytes become 4
    // and "0123" remains.
    ASSERT_TRUE(FileSeek(file->Get(), 4));
    ASSERT_TRUE(FileEndSet(file->Get()));
    ASSERT_TRUE(FileFlush(file->Get()));
    ASSERT_TRUE(FileSizeGet(file->Get(), size));
    EXPECT_EQ(size, 4u);
    file.reset();  // Windows lets nobody read the file while the handle holds it
    EXPECT_EQ(Content("f"), "0123");
}

TEST_F(FileTest, ReadOnlyHandlesRefuseEndAndFlush) {
    dir.Write("f", "12345");
    Handle file(Open("f", FileAccess::Read, FileDisposition::OpenExisting));
    ASSERT_TRUE(file.IsOpen());
    // With the position at 0, a FileEndSet that wrongly succeeded would empty the file, and the
    // last check would catch it.
    ASSERT_TRUE(FileSeek(file.Get(), 0));
    LastErrorSet(0);
    EXPECT_FALSE(FileEndSet(file.Get()));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    LastErrorSet(0);
    EXPECT_FALSE(FileFlush(file.Get()));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    // Starts at a nonzero value to prove that a failed write sets the count to 0 and does not
    // leave it untouched.
    std::uint32_t done = 7;
    EXPECT_FALSE(FileWrite(file.Get(), "x", 1, done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(Content("f"), "12345");
}

TEST_F(FileTest, FaultSeamsReachOpenWriteReadAndTempNames) {
    dir.Write("f", "12345");
    // The count starts at the next call: the first open fails, and the second, with nothing reset
    // between them, succeeds.
    fault::OpenAccessDeniedNth(1);
    ExpectRefused(Path("f"), FileAccess::Read, FileDisposition::OpenExisting, kErrorAccessDenied);
    Handle file(Open("f", FileAccess::ReadWrite, FileDisposition::OpenExisting));
    ASSERT_TRUE(file.IsOpen());

    // A limit first shortens a write, then fails the next one as a full disk.
    fault::WriteLimit(3);
    std::uint32_t done = 0;
    // A short write counts as success, so callers must compare the count with what they asked for.
    // Here 3 of 5 bytes go in.
    ASSERT_TRUE(FileWrite(file.Get(), "abcde", 5, done));
    EXPECT_EQ(done, 3u);
    LastErrorSet(0);
    EXPECT_FALSE(FileWrite(file.Get(), "de", 2, done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(LastErrorGet(), kErrorDiskFull);
    fault::FileReset();

    fault::ReadFailNth(1);
    char buffer[8];
    ASSERT_TRUE(FileSeek(file.Get(), 0));
    LastErrorSet(0);
    EXPECT_FALSE(FileRead(file.Get(), buffer, 8, done));
    EXPECT_EQ(LastErrorGet(), kErrorIoDevice);
    // No seek comes between the failed read and this one, so the failure must not have moved the
    // position. The text is "12345" with its first three bytes overwritten by "abc".
    ASSERT_TRUE(FileRead(file.Get(), buffer, 8, done));
    EXPECT_EQ(std::string(buffer, done), "abc45");

    fault::TempNameFailNth(1);
    std::u16string name;
    LastErrorSet(0);
    EXPECT_FALSE(TempFileNameGet(dir.Wide().c_str(), u"OQ", 0, name));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    // The one entry is "f", so the failed call left no temporary file behind. The next call
    // succeeds because the fault fires once.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(TempFileNameGet(dir.Wide().c_str(), u"OQ", 0, name));
}

TEST_F(FileTest, FaultSeamsReachCloseAndSizeQueries) {
    dir.Write("f", "12345");
    // Kept as a bare handle because the test closes it itself; a wrapper would close it a second
    // time.
    const FileHandle file = Open("f", FileAccess::ReadWrite, FileDisposition::OpenExisting);
    ASSERT_NE(file, kInvalidFileHandle);
    // Armed for the second query: the first passes, the second fails and the third passes again
    // with the right size.
    fault::SizeFailNth(2);
    std::uint64_t size = 0;
    ASSERT_TRUE(FileSizeGet(file, size));
    LastErrorSet(0);
    EXPECT_FALSE(FileSizeGet(file, size));
    EXPECT_EQ(LastErrorGet(), kErrorIoDevice);
    ASSERT_TRUE(FileSizeGet(file, size));
    EXPECT_EQ(size, 5u);

    // The failing close still lets go of the handle and its share lock.
    fault::CloseFailNth(1);
    LastErrorSet(0);
    EXPECT_FALSE(FileClose(file));
    EXPECT_EQ(LastErrorGet(), kErrorIoDevice);
    // A share lock left over from the failed close would make this ReadWrite open fail with a
    // sharing violation.
    Handle again(Open("f", FileAccess::ReadWrite, FileDisposition::OpenExisting));
    EXPECT_TRUE(again.IsOpen());

    // FileReset switches both seams off.
    fault::SizeFailNth(1);
    fault::CloseFailNth(1);
    fault::FileReset();
    EXPECT_TRUE(FileSizeGet(again.Get(), size));
    // The handle on "f" is still owned by its wrapper, so a second file is needed to show that a
    // close now succeeds.
    const FileHandle closing = Open("g", FileAccess::ReadWrite, FileDisposition::OpenAlways);
    ASSERT_NE(closing, kInvalidFileHandle);
    EXPECT_TRUE(FileClose(closing));
}

// The last argument of FileCopy says whether an existing target is an error: false replaces it,
// true refuses it.
TEST_F(FileTest, CopyKeepsContentAndReadOnlyAndRefusesWhatWindowsRefuses) {
    dir.Write("src", "12345");
    dir.Write("old", "old content");
    ASSERT_TRUE(FileCopy(Path("src").c_str(), Path("old").c_str(), false));
    EXPECT_EQ(Content("old"), "12345");

    LastErrorSet(0);
    EXPECT_FALSE(FileCopy(Path("src").c_str(), Path("old").c_str(), true));
    EXPECT_EQ(LastErrorGet(), kErrorFileExists);

    ASSERT_TRUE(FileReadOnlySet(Path("src").c_str(), true));
    // Passing true is fine here because "copy" does not exist yet. It takes over the read-only
    // attribute of "src".
    ASSERT_TRUE(FileCopy(Path("src").c_str(), Path("copy").c_str(), true));
    PathInfo info;
    ASSERT_TRUE(PathInfoGet(Path("copy").c_str(), info));
    EXPECT_TRUE(info.readOnly);
    EXPECT_EQ(Content("copy"), "12345");
    LastErrorSet(0);
    // "copy" is now read-only, so even a copy that may replace its target is refused.
    EXPECT_FALSE(FileCopy(Path("old").c_str(), Path("copy").c_str(), false));
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);

    // A target that a handle holds is left as it is.
    dir.Write("held", "held");
    {
        Handle writer(Open("held", FileAccess::ReadWrite, FileDisposition::OpenExisting));
        ASSERT_TRUE(writer.IsOpen());
        LastErrorSet(0);
        EXPECT_FALSE(FileCopy(Path("old").c_str(), Path("held").c_str(), false));
        EXPECT_EQ(LastErrorGet(), kErrorSharingViolation);
    }
    EXPECT_EQ(Content("held"), "held");
    LastErrorSet(0);
    EXPECT_FALSE(FileCopy(Path("missing").c_str(), Path("x").c_str(), false));
    EXPECT_EQ(LastErrorGet(), kErrorFileNotFound);
}

#ifndef _WIN32
// The copy goes to a temporary and is renamed over the target: a copy that fails (here on a full
// disk) leaves the old target and no temporary, and a finished one syncs the folder.
TEST_F(FileTest, FailedCopyLeavesTheTargetAsItWas) {
    // Twice the write limit set below, so the copy runs out of room after some data has been
    // written and not at its first byte.
    dir.Write("src", std::string(200000, 's'));
    dir.Write("old", "old content");
    fault::FileReset();
    fault::WriteLimit(100000);
    EXPECT_FALSE(FileCopy(Path("src").c_str(), Path("old").c_str(), false));
    EXPECT_EQ(LastErrorGet(), kErrorDiskFull);
    // The same failure with no earlier target: nothing may appear under the new name.
    EXPECT_FALSE(FileCopy(Path("src").c_str(), Path("new").c_str(), false));
    fault::FileReset();
    EXPECT_EQ(Content("old"), "old content");
    // Just "src" and "old" are left, so neither failed copy left a temporary or a partial "new".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    ASSERT_TRUE(FileCopy(Path("src").c_str(), Path("old").c_str(), false));
    EXPECT_EQ(fault::FileCallsGet().folderSyncs, 1u);
    EXPECT_EQ(Content("old").size(), 200000u);
    // A FIFO is refused at once, never waited on.
    ASSERT_EQ(mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(FileCopy(Path("fifo").c_str(), Path("x").c_str(), false));
    // FileCopy reports a FIFO as access denied, whereas FileOpenRegular has its own error for a
    // file that is not regular.
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
}
#endif

TEST_F(FileTest, LastWriteTimeIsAFileTimeOfExactlyThePath) {
    dir.Write("ab", "x");
    std::uint64_t time = 0;
    ASSERT_TRUE(FileLastWriteTime(Path("ab").c_str(), time));
    // Between 2020 and 2200 in 100 ns units since 1601.
    EXPECT_GT(time, 132223104000000000ull);
    EXPECT_LT(time, 189000000000000000ull);
    LastErrorSet(0);
    // Read as a wildcard, "a?" would match the existing "ab", so success here would mean that the
    // name had been used as a search pattern.
    EXPECT_FALSE(FileLastWriteTime(Path("a?").c_str(), time));
    // '*' is a valid name on POSIX and no wildcard here; Windows names cannot hold it.
    EXPECT_FALSE(FileLastWriteTime(Path("a*").c_str(), time));
    EXPECT_EQ(LastErrorGet(),
              kNativePathStyle == PathStyle::Windows ? kErrorInvalidName : kErrorFileNotFound);
#ifndef _WIN32
    // Access and modification time get the same value, with a fraction that is not a whole number
    // of 100 ns units.
    const struct timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Path().string().append("/ab").c_str(), times, 0), 0);
    ASSERT_TRUE(FileLastWriteTime(Path("ab").c_str(), time));
    // Seconds since 1970 are moved to the 1601 epoch, then scaled to 100 ns units. The fraction of
    // 123456789 ns becomes 1234567 units, and the last 89 ns are dropped.
    EXPECT_EQ(time, (1000000000ull + 11644473600ull) * 10000000ull + 1234567ull);
#endif
}

// Dots are resolved in the text alone, so the paths in the tables need not exist. A relative name
// is joined to the current directory.
TEST_F(FileTest, FullPathNameResolvesDotsByText) {
    std::u16string current;
    ASSERT_TRUE(CurrentDirectoryGet(current));
    std::u16string full;
    ASSERT_TRUE(FullPathNameGet(u"a", full));
    EXPECT_EQ(full, fs::path(current).append("a").u16string());
    struct Case {
        const char16_t* path;
        const char16_t* full;
    };
#ifdef _WIN32
    // Windows writes '\', reads '/' as '\', and keeps drives and UNC roots.
    const Case cases[] = {
        {u"C:\\x\\.\\y\\..\\z", u"C:\\x\\z"},
        {u"C:\\x\\y\\", u"C:\\x\\y\\"},
        {u"C:\\x\\..\\..", u"C:\\"},
        {u"C:/x/y", u"C:\\x\\y"},
        {u"C:\\", u"C:\\"},
        {u"\\\\server\\share\\a\\..\\b", u"\\\\server\\share\\b"},
    };
#else
    // In "/x/./y/../z" the single dot vanishes and ".." removes "y", giving "/x/z". A ".." at the
    // root has nothing to remove and stays at "/". A trailing separator is kept, doubled ones
    // collapse, and a backslash counts as a separator on POSIX too.
    const Case cases[] = {
        {u"/x/./y/../z", u"/x/z"}, {u"/x/y/", u"/x/y/"}, {u"/x/../..", u"/"},
        {u"\\x\\y", u"/x/y"},      {u"//x//y", u"/x/y"}, {u"/", u"/"},
    };
#endif
    for (const Case& c : cases) {
        ASSERT_TRUE(FullPathNameGet(c.path, full));
        EXPECT_EQ(full, c.full);
    }
    LastErrorSet(0);
    // An empty path is an error and does not stand for the current directory.
    EXPECT_FALSE(FullPathNameGet(u"", full));
    EXPECT_EQ(LastErrorGet(), kErrorInvalidName);
}

TEST_F(FileTest, TempFileNamesCreateTheEmptyFileOnlyWhenChosen) {
    std::u16string name;
    // A nonzero number is used as given, but only its low 16 bits reach the name: 0x12345 becomes
    // 2345. No file is made, so the caller gets no promise that the name is free.
    ASSERT_TRUE(TempFileNameGet(dir.Wide().c_str(), u"OQX", 0x12345, name));
    const std::u16string expected =
        dir.Wide() + static_cast<char16_t>(fs::path::preferred_separator) + u"OQX2345.tmp";
    // Compared as paths, so a doubled separator in either text would not count as a difference.
    EXPECT_EQ(fs::path(name), fs::path(expected));
    EXPECT_FALSE(fs::exists(fs::path(name)));

    std::u16string first;
    std::u16string second;
    // Zero lets the call choose the number and create the file. The first file then occupies its
    // name, so the second call has to find another.
    ASSERT_TRUE(TempFileNameGet(dir.Wide().c_str(), u"OQ", 0, first));
    ASSERT_TRUE(TempFileNameGet(dir.Wide().c_str(), u"OQ", 0, second));
    EXPECT_NE(first, second);
    for (const std::u16string& created : {first, second}) {
        EXPECT_TRUE(fs::exists(fs::path(created)));
        EXPECT_EQ(fs::file_size(fs::path(created)), 0u);
        const std::u16string leaf = fs::path(created).filename().u16string();
        EXPECT_EQ(leaf.substr(0, 2), u"OQ");
        // Only the prefix and the extension are fixed; the chosen number between them can be
        // anything.
        EXPECT_EQ(leaf.substr(leaf.size() - 4), u".tmp");
    }
}

TEST_F(FileTest, TempDirectoryEndsInTheSeparator) {
    std::u16string directory;
    ASSERT_TRUE(TempDirectoryGet(directory));
    ASSERT_FALSE(directory.empty());
    EXPECT_TRUE(directory.back() == u'/' || directory.back() == u'\\');
#ifdef _WIN32
    // GetTempPathW takes TMP first.
    const char* saved = std::getenv("TMP");
    // Copied because the pointer from getenv may not survive a change to the environment. If TMP
    // was unset, this becomes "TMP=", which makes _putenv remove the variable again.
    const std::string kept = std::string("TMP=") + (saved == nullptr ? "" : saved);
    struct Case {
        const char* assignment;
        const char16_t* directory;
    };
    const Case cases[] = {{"TMP=C:\\var\\x", u"C:\\var\\x\\"},
                          {"TMP=C:\\var\\y\\", u"C:\\var\\y\\"}};
    for (const Case& c : cases) {
        _putenv(c.assignment);
        ASSERT_TRUE(TempDirectoryGet(directory));
        EXPECT_EQ(directory, c.directory);
    }
    _putenv(kept.c_str());
#else
    const char* saved = std::getenv("TMPDIR");
    // Copied before the loop changes TMPDIR, after which the old pointer may no longer be valid.
    // From then on the pointer is only compared with null.
    const std::string kept = saved == nullptr ? "" : saved;
    struct Case {
        const char* variable;  // null: unset
        const char16_t* directory;
    };
    // A missing final separator is added and an existing one is not doubled. An empty variable is
    // treated like an unset one, and both fall back to "/tmp/".
    const Case cases[] = {
        {"/var/x", u"/var/x/"}, {"/var/y/", u"/var/y/"}, {"", u"/tmp/"}, {nullptr, u"/tmp/"}};
    for (const Case& c : cases) {
        if (c.variable == nullptr) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", c.variable, 1);
        }
        ASSERT_TRUE(TempDirectoryGet(directory));
        EXPECT_EQ(directory, c.directory);
    }
    // An unset variable has to be removed again: setting it to an empty text would leave a
    // different environment behind.
    if (saved == nullptr) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", kept.c_str(), 1);
    }
#endif
}

// POSIX names are UTF-8 bytes, which cannot spell a lone surrogate: such a name is invalid.
// Windows names are UTF-16 units of any value: the file is made and opens again by its name.
// Wine keeps its files under UTF-8 names too: it finds no such file and makes none.
TEST_F(FileTest, LoneSurrogatesAreAnInvalidNameOnPosixOnly) {
    const bool windows = kNativePathStyle == PathStyle::Windows;
    // Three outcomes follow from these two flags: Windows makes the file, wine reports file not
    // found, and POSIX reports an invalid name.
    const bool valid = windows && !oq::testing::UnderWine();
    for (const char16_t* leaf : {u"\xD800", u"a\xDC00"}) {
        const std::u16string path =
            dir.Wide() + static_cast<char16_t>(fs::path::preferred_separator) + leaf;
        if (!valid) {
            ExpectRefused(path, FileAccess::ReadWrite, FileDisposition::OpenAlways,
                          windows ? kErrorFileNotFound : kErrorInvalidName);
            continue;
        }
        {
            Handle made(FileOpen(path.c_str(), FileAccess::ReadWrite, FileDisposition::OpenAlways));
            EXPECT_TRUE(made.IsOpen());
        }
        // The writer was closed by the block above; otherwise this read would meet a sharing
        // violation.
        Handle again(FileOpen(path.c_str(), FileAccess::Read, FileDisposition::OpenExisting));
        EXPECT_TRUE(again.IsOpen());
    }
    // Each valid name gives a file of its own, and a refused OpenAlways leaves nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
              valid ? 2 : 0);
    std::u16string text;
    // The expected text, with its closing line break, is the same on every system, so POSIX must
    // supply the wording of Windows.
    ASSERT_TRUE(SystemMessageText(kErrorInvalidName, text));
    EXPECT_EQ(text, u"The filename, directory name, or volume label syntax is incorrect.\r\n");
}

}  // namespace
// FileCreatePrivate must make a new file or fail. It never opens, empties or shares one that
// already exists, and on POSIX only the owner may read or write the result.
TEST_F(FileTest, CreatePrivateIsExclusiveUnsharedAndOwnerOnly) {
    {
        Handle made(FileCreatePrivate(Path("p").c_str()));
        ASSERT_TRUE(made.IsOpen());
        std::uint32_t done = 0;
        ASSERT_TRUE(FileWrite(made.Get(), "abc", 3, done));
        // Nobody else opens it while it is held.
        ExpectRefused(Path("p"), FileAccess::Read, FileDisposition::OpenExisting,
                      kErrorSharingViolation);
#ifndef _WIN32
        EXPECT_EQ(fs::status(dir.Path() / "p").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
#endif
    }
    EXPECT_EQ(Content("p"), "abc");
    LastErrorSet(0);
    // The handle is closed by now, so the refusal comes from the existing file and not from a
    // sharing conflict.
    EXPECT_EQ(FileCreatePrivate(Path("p").c_str()), kInvalidFileHandle);
    EXPECT_EQ(LastErrorGet(), kErrorFileExists);
#ifndef _WIN32
    // A link in its place is never followed, dangling or not.
    fs::create_symlink(dir.Path() / "elsewhere", dir.Path() / "l");
    EXPECT_EQ(FileCreatePrivate(Path("l").c_str()), kInvalidFileHandle);
    // Creating through the dangling link would have made its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere"));
#endif
    // Resets the counters as well as the faults, so the count below covers just the next call and
    // not the creates above.
    fault::FileReset();
    fault::TempNameFailNth(1);
    EXPECT_EQ(FileCreatePrivate(Path("q").c_str()), kInvalidFileHandle);
    EXPECT_EQ(LastErrorGet(), kErrorAccessDenied);
    // A count of one shows that the injected failure is reported at once and not retried.
    EXPECT_EQ(fault::FileCallsGet().tempNames, 1u);
    fault::FileReset();
}

}  // namespace oq::platform
