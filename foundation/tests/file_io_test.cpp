/*
 * Drives file objects through their life on real files: creation, lazy or explicit opening, reads,
 * writes, fills, closing and deletion. Creating an object leaves the disk alone; the first call
 * that needs a handle opens one, and after a Close the same object can open again. Failures are
 * checked by code and full message, since both are part of what callers see. Errors that a healthy
 * disk does not produce are forced through the platform fault switches, which are armed just
 * before the call they should hit.
 */
#include "foundation/file_win32_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/file_codes.h"
#include "foundation/file_io.h"
#include "foundation/tests/file_io_test_util.h"
#include "platform/alloc.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/last_error.h"

namespace oq::util::file {
namespace {

namespace fs = std::filesystem;
using testing::ExpectRaised;
using testing::SystemText;

// The mode decides what happens to the content: this one needs an existing file and keeps its
// bytes, while 0 creates the file or empties it.
constexpr std::uint8_t kOpenExisting = 1;
constexpr std::uint8_t kCreateAlways = 0;

class FileIOTest : public testing::FileLayerTest {};

TEST_F(FileIOTest, LazyOpeningRefusesMissingFilesReadOnlyAndCreatesThemReadWrite) {
    FileIOPtr reader = Make("missing", true);
    // The size query is the first call that needs a handle, so the failed open surfaces here and
    // not in Make.
    ExpectRaised([&] { reader->SizeGet(); }, code::kOpenFailed,
                 OpenMessage(u"Unable to open ", "missing", true, platform::kErrorFileNotFound));
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));

    FileIOPtr writer = Make("missing", false);
    // On a read-write object even a size query has a side effect: it creates the missing file,
    // empty.
    EXPECT_EQ(writer->SizeGet(), 0u);
    EXPECT_TRUE(fs::exists(dir.Path() / "missing"));

    // FileIOCreate touches no file.
    FileIOPtr untouched = Make("never", false);
    EXPECT_FALSE(fs::exists(dir.Path() / "never"));
    EXPECT_EQ(testing::Text(untouched->FileNameGet()), Path("never"));
    // 50 x 1024 x 1024 bytes, the chunk size that the fill test below relies on.
    EXPECT_EQ(untouched->BlockSizeGet(), 52428800u);
}

TEST_F(FileIOTest, OpenMessagesCarryTheWindowsTexts) {
    FileIOPtr reader = Make("missing", true);
    ExpectRaised([&] { reader->SizeGet(); }, code::kOpenFailed,
                 u"Unable to open \"" + Path("missing") +
                     u"\" to read! (The system cannot find the file specified.)");
    // Opening creates a file but not its directories, so even a read-write object fails here, with
    // the path text instead of the file text.
    FileIOPtr deep = Make("nodir/f", false);
    ExpectRaised([&] { deep->SizeGet(); }, code::kOpenFailed,
                 u"Unable to open \"" + Path("nodir/f") +
                     u"\" to read & write! (The system cannot find the path specified.)");
}

TEST_F(FileIOTest, OpenModesEmptyOrRequireTheFileAndNeverEmptyAnOpenHandle) {
    dir.Write("f", "12345");
    {
        FileIOPtr file = Make("f", false);
        file->Open(kCreateAlways);
        EXPECT_EQ(file->SizeGet(), 0u);
    }
    EXPECT_EQ(dir.Read("f"), "");

    FileIOPtr missing = Make("missing", false);
    ExpectRaised([&] { missing->Open(kOpenExisting); }, code::kOpenFailed,
                 OpenMessage(u"Unable to open ", "missing", false, platform::kErrorFileNotFound));

    dir.Write("g", "12345");
    FileIOPtr file = Make("g", false);
    file->Open(kOpenExisting);
    // The object already has a handle, so this call changes nothing and the 5 bytes stay. To empty
    // a file through an open object, use Truncate.
    file->Open(kCreateAlways);
    EXPECT_EQ(file->SizeGet(), 5u);
    // A read-only object opens an existing file whatever the mode.
    FileIOPtr reader = Make("absent", true);
    EXPECT_THROW(reader->Open(kCreateAlways), Exception);
    EXPECT_FALSE(fs::exists(dir.Path() / "absent"));
}

TEST_F(FileIOTest, ReadOnlyAttributeRefusesWriteOpensAsAccessDeniedWithoutEmptying) {
    dir.Write("ro", "12345");
    ASSERT_TRUE(platform::FileReadOnlySet(Path("ro").c_str(), true));
    // A denied open has its own lead text and its own code, so callers can tell it from other open
    // failures and fall back to reading.
    const std::u16string message =
        OpenMessage(u"No access rights to open ", "ro", false, platform::kErrorAccessDenied);
    for (const std::uint8_t mode : {kCreateAlways, kOpenExisting}) {
        FileIOPtr file = Make("ro", false);
        ExpectRaised([&] { file->Open(mode); }, code::kAccessDenied, message);
        // The refused Open left no handle, so this call tries to open again and must fail in the
        // same way.
        ExpectRaised([&] { file->SizeGet(); }, code::kAccessDenied, message);
    }
    // kCreateAlways was among the modes tried, so the refusal must come before the file is
    // emptied.
    EXPECT_EQ(dir.Read("ro"), "12345");
    EXPECT_EQ(message, u"No access rights to open \"" + Path("ro") +
                           u"\" to read & write! (Access is denied.)");
    // The fallback of the callers: the same file read-only.
    FileIOPtr reader = Make("ro", true);
    EXPECT_EQ(reader->SizeGet(), 5u);
}

TEST_F(FileIOTest, ShareModesRefuseConflictingObjectsAndKeepTheBytes) {
    fs::create_directory(dir.Path() / "d");
    dir.Write("d/f", "12345");
    {
        FileIOPtr first = Make("d/f", false);
        first->Open(kOpenExisting);
        // A second spelling of the same path: the conflict has to be found by the file itself, not
        // by comparing path texts.
        FileIOPtr second = Make("d/./f", false);
        // The emptying mode is used on purpose: if the file were cut before the share check, the
        // holder would lose its bytes.
        ExpectRaised(
            [&] { second->Open(kCreateAlways); }, code::kOpenFailed,
            OpenMessage(u"Unable to open ", "d/./f", false, platform::kErrorSharingViolation));
        // A read-write holder keeps out readers as well as writers.
        FileIOPtr reader = Make("d/f", true);
        ExpectRaised(
            [&] { reader->SizeGet(); }, code::kOpenFailed,
            OpenMessage(u"Unable to open ", "d/f", true, platform::kErrorSharingViolation));
    }
    {
        FileIOPtr first = Make("d/f", true);
        // Read-only objects share the file with each other, but together they still refuse the
        // writer below.
        FileIOPtr second = Make("d/./f", true);
        EXPECT_EQ(first->SizeGet(), 5u);
        EXPECT_EQ(second->SizeGet(), 5u);
        FileIOPtr writer = Make("d/f", false);
        ExpectRaised(
            [&] { writer->Open(kCreateAlways); }, code::kOpenFailed,
            OpenMessage(u"Unable to open ", "d/f", false, platform::kErrorSharingViolation));
    }
    EXPECT_EQ(dir.Read("d/f"), "12345");
    EXPECT_EQ(SystemText(platform::kErrorSharingViolation),
              u"The process cannot access the file because it is being used by another process.");
}

TEST_F(FileIOTest, ReadsAtTheEndAndSequentialReadsAfterPositionedOnes) {
    dir.Write("f", "0123456789");
    FileIOPtr file = Make("f", true);
    char buffer[10] = {};
    file->PositionSet(5);
    // Read insists on the full count: 5 of the 10 bytes are left after offset 5, so it raises
    // instead of returning a short result.
    ExpectRaised([&] { file->Read(10, buffer); }, code::kReadFailed,
                 u"Not enough bytes read from file!");
    // Sets the position again instead of relying on where the failed Read left it.
    file->PositionSet(5);
    std::uint64_t done = 0;
    // ReadSome accepts a short result and reports it both ways. At the end of the file it returns
    // 0 without raising, so a loop can stop on 0.
    EXPECT_EQ(file->ReadSome(10, buffer, done), 5u);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_EQ(file->ReadSome(10, buffer, done), 0u);  // the end of the file

    // Positioned reads move the shared position: this one takes "234" and leaves it at 5, so the
    // next Read gets "56".
    EXPECT_EQ(file->ReadAt(2, 3, buffer), 3u);
    EXPECT_EQ(file->Read(2, buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "56");
    EXPECT_EQ(file->ByteReadAt(9), '9');

    // The system call takes the low 32 bits of a count; the check uses all of it.
    ExpectRaised([&] { file->ReadAt(0, (1ull << 32) + 2, buffer); }, code::kReadFailed,
                 u"Not enough bytes read from file!");
    // ReadSome asks for at most 0xFFFFFFFF bytes: 2^32 does not read 0 as the end of the file.
    // Linux fills only what the file holds; Windows checks the whole buffer first and refuses.
    std::vector<char> big(16);
    // Back to the start, so that the huge request has 10 bytes to find; they fit into the 16-byte
    // buffer.
    file->PositionSet(0);
#ifdef _WIN32
    ExpectRaised([&] { file->ReadSome(1ull << 32, big.data(), done); }, code::kReadFailed,
                 u"Reading data from file produced error!");
#else
    EXPECT_EQ(file->ReadSome(1ull << 32, big.data(), done), 10u);
#endif
}

TEST_F(FileIOTest, WritesGoWherePositionedAndCountFully) {
    FileIOPtr file = Make("f", false);
    EXPECT_EQ(file->Write(5, "01234"), 5u);
    // Traced: "01234" becomes "01ab4" with the position at 4, then "c" makes it "01abc". The byte
    // at 7 leaves a gap at 5 and 6.
    EXPECT_EQ(file->WriteAt(2, 2, "ab"), 2u);
    EXPECT_EQ(file->Write(1, "c"), 1u);  // continues after the positioned write
    file->ByteWriteAt(7, 'z');
    file->Flush();
    EXPECT_EQ(file->SizeGet(), 8u);
    // The low 32 bits of this count are 1, so one byte does reach offset 8 before the full count
    // is compared and the call raises.
    ExpectRaised([&] { file->WriteAt(8, (1ull << 32) + 1, "x"); }, code::kWriteFailed,
                 u"Not enough bytes written to file!");
    file->Close();
    // The gap reads as zeros and the "x" of the failed call is there. The explicit length 9 keeps
    // the string from ending at the first zero.
    EXPECT_EQ(dir.Read("f"), std::string("01abc\0\0zx", 9));

    file->Truncate();
    EXPECT_EQ(file->SizeGet(), 0u);
    EXPECT_EQ(dir.Read("f"), "");
}

TEST_F(FileIOTest, ReadOnlyObjectsRefuseWriteTruncateAndFlush) {
    dir.Write("f", "12345");
    FileIOPtr file = Make("f", true);
    // The read-only open succeeds; it is the write itself that the system refuses, hence the write
    // text and not an open message.
    ExpectRaised([&] { file->Write(1, "x"); }, code::kWriteFailed,
                 u"Writing data to file produced error!");
    // The resize message names the path and the system's reason, unlike the fixed texts of write
    // and flush.
    const std::u16string resize = u"Unable to resize \"" + Path("f") + u"\"! (" +
                                  SystemText(platform::kErrorAccessDenied) + u")";
    ExpectRaised([&] { file->Truncate(); }, code::kResizeFailed, resize);
    ExpectRaised([&] { file->Flush(); }, code::kHandleOperationFailed,
                 u"Unable to flush the file!");
    EXPECT_EQ(dir.Read("f"), "12345");
    EXPECT_EQ(resize, u"Unable to resize \"" + Path("f") + u"\"! (Access is denied.)");
}

TEST_F(FileIOTest, PositionsFromTwoToTheSixtyThreeAreRefused) {
    FileIOPtr file = Make("f", false);
    // 2^63 is the first offset that a signed 64-bit file position cannot hold.
    ExpectRaised([&] { file->PositionSet(1ull << 63); }, code::kPositionOrOverlap,
                 u"unable to move the file pointer!");
    // Byte access goes through the same position check, so a bad offset gives the position code
    // and not a read error.
    ExpectRaised([&] { file->ByteReadAt(~0ull); }, code::kPositionOrOverlap,
                 u"unable to move the file pointer!");
}

TEST_F(FileIOTest, FillWritesChunksOfTheBlockSizeFromOneBuffer) {
    dir.Write("f", "12345");
    FileIOPtr file = Make("f", false);
    // A fill of nothing allocates nothing, so no allocation can fail; it still sets the position.
    platform::fault::AllocFailNth(1);
    file->Fill(7, 0, 'x');
    platform::fault::AllocReset();
    EXPECT_EQ(file->SizeGet(), 5u);
    // The empty fill left the position at 7, so this byte lands past the 5-byte end and the size
    // becomes 8.
    file->Write(1, "y");
    EXPECT_EQ(file->SizeGet(), 8u);
    file->Truncate();
    file->Write(5, "12345");

    // One byte more than the block size, so the fill takes two writes: 52428800 bytes and then 1.
    const std::uint64_t count = 52428801;
    // A buffer of the whole count would fail: the chunk is the block size.
    platform::fault::AllocFailAtLeast(count);
    file->Fill(0, count, 0xAB);
    platform::fault::AllocReset();
    EXPECT_EQ(file->SizeGet(), count);
    file->Close();  // Windows lets nobody read the file while the object holds it
    std::vector<char> content(count);
    std::ifstream(dir.Path() / "f", std::ios::binary)
        .read(content.data(), static_cast<std::streamsize>(count));
    EXPECT_EQ(std::count(content.begin(), content.end(), static_cast<char>(0xAB)),
              static_cast<std::ptrdiff_t>(count));

    // Two writes: the first one fills the disk exactly, the second finds it full.
    platform::fault::WriteLimit(52428800);
    ExpectRaised([&] { file->Fill(0, count, 0); }, code::kWriteFailed,
                 u"Writing data to file produced error!");
}

TEST_F(FileIOTest, CloseAndDeleteNeverOpenAndDeleteRefusesAHeldFile) {
    dir.Write("f", "12345");
    FileIOPtr file = Make("f", false);
    // Nothing has been opened yet, so this Close has no handle to give up and must not raise; the
    // same holds for the second of the two Closes below.
    file->Close();
    file->Open(kOpenExisting);
    file->Close();
    file->Close();
    EXPECT_EQ(dir.Read("f"), "12345");

    FileIOPtr holder = Make("f", true);
    EXPECT_EQ(holder->SizeGet(), 5u);
    // Another object has the file open, so the delete is refused. The refused object stays usable,
    // as the size query below shows.
    ExpectRaised([&] { file->Delete(); }, code::kHandleOperationFailed, u"unable to delete file!");
    holder->Close();

    EXPECT_EQ(file->SizeGet(), 5u);  // opens again
    file->Delete();
    EXPECT_FALSE(fs::exists(dir.Path() / "f"));
    // The next lazily opening call creates the deleted file anew, empty.
    EXPECT_EQ(file->SizeGet(), 0u);
    EXPECT_TRUE(fs::exists(dir.Path() / "f"));
    file->Delete();
    // Delete does not open lazily: otherwise it would create the missing file just to remove it,
    // and this call would succeed.
    ExpectRaised([&] { file->Delete(); }, code::kHandleOperationFailed, u"unable to delete file!");
}

TEST_F(FileIOTest, FaultSeamsReachEveryErrorPath) {
    dir.Write("f", "12345");
    {
        FileIOPtr file = Make("f", false);
        // Three bytes of room: the first write stores "abc" and comes up short, the next one
        // stores nothing. The two cases have different texts.
        platform::fault::WriteLimit(3);
        ExpectRaised([&] { file->WriteAt(0, 5, "abcde"); }, code::kWriteFailed,
                     u"Not enough bytes written to file!");
        ExpectRaised([&] { file->Write(2, "de"); }, code::kWriteFailed,
                     u"Writing data to file produced error!");
        // Lifts the write limit, so that the read faults below are the only ones active.
        platform::fault::FileReset();

        char buffer[5];
        platform::fault::ReadFailNth(1);
        ExpectRaised([&] { file->ReadAt(0, 5, buffer); }, code::kReadFailed,
                     u"Reading data from file produced error!");
        std::uint64_t done = 0;
        // Armed again because the previous fault was used up by the ReadAt.
        platform::fault::ReadFailNth(1);
        ExpectRaised([&] { file->ReadSome(5, buffer, done); }, code::kReadFailed,
                     u"Reading data from file produced error!");

        platform::fault::AllocFailAtLeast(100);
        // The buffer is allocated before anything is written, so this failure leaves the content
        // as it was.
        ExpectRaised([&] { file->Fill(0, 1000, 0); }, code::kCreateFailed,
                     u"Unable to allocate memory for block mode read!");
        platform::fault::AllocReset();
    }
    EXPECT_EQ(dir.Read("f"), "abc45");

    // The object itself, and the copy of its path.
    for (const std::uint32_t nth : {1u, 2u}) {
        // Built before the fault is armed; otherwise its own allocation would be counted as the
        // first.
        const rgo::String path = String("f");
        platform::fault::AllocFailNth(nth);
        ExpectRaised([&] { FileIOCreate(path, false); }, code::kCreateFailed,
                     u"Unable to create IFileIO interface!");
        platform::fault::AllocReset();
    }

    FileIOPtr reader = Make("f", true);
    platform::fault::OpenAccessDeniedNth(1);
    ExpectRaised(
        [&] { reader->SizeGet(); }, code::kAccessDenied,
        OpenMessage(u"No access rights to open ", "f", true, platform::kErrorAccessDenied));
    // The fault hit a single open. A failed open does not spoil the object: the next call tries
    // again and succeeds.
    EXPECT_EQ(reader->SizeGet(), 5u);
    reader->Close();

    // A refused emptying open leaves the content alone.
    FileIOPtr writer = Make("f", false);
    platform::fault::OpenAccessDeniedNth(1);
    ExpectRaised(
        [&] { writer->Open(kCreateAlways); }, code::kAccessDenied,
        OpenMessage(u"No access rights to open ", "f", false, platform::kErrorAccessDenied));
    EXPECT_EQ(dir.Read("f"), "abc45");
}

TEST_F(FileIOTest, FailedCloseAndSizeQueryRaiseTheirTexts) {
    dir.Write("f", "12345");
    FileIOPtr file = Make("f", false);
    platform::fault::SizeFailNth(1);
    ExpectRaised([&] { file->SizeGet(); }, code::kHandleOperationFailed,
                 u"unable to determine file size!");
    // A failed size query is not final either; the same object answers the next one.
    EXPECT_EQ(file->SizeGet(), 5u);

    platform::fault::CloseFailNth(1);
    ExpectRaised([&] { file->Close(); }, code::kHandleOperationFailed,
                 u"unable to close file handle!");
    // The handle counts as closed whatever the result: a second Close does nothing, and the
    // share lock is gone.
    file->Close();
    // A read-write open would meet a sharing violation if the first object still held the file.
    FileIOPtr other = Make("f", false);
    EXPECT_EQ(other->SizeGet(), 5u);
    other->Close();

    // Delete closes first; a failed close leaves the file in place.
    EXPECT_EQ(file->SizeGet(), 5u);
    platform::fault::CloseFailNth(1);
    ExpectRaised([&] { file->Delete(); }, code::kHandleOperationFailed,
                 u"unable to close file handle!");
    EXPECT_TRUE(fs::exists(dir.Path() / "f"));

    // The last release swallows a failing close.
    {
        FileIOPtr held = Make("f", false);
        EXPECT_EQ(held->SizeGet(), 5u);
        // The release now happens in the destructor of the pointer. An exception leaving a
        // destructor ends the program, so the error has to stay inside.
        platform::fault::CloseFailNth(1);
    }
    EXPECT_EQ(dir.Read("f"), "12345");
}

TEST_F(FileIOTest, ReferenceCountsAndTheLastReleaseClosesTheHandle) {
    // A raw pointer on purpose: creation hands over one reference, and the test balances the count
    // by hand. After the Release that returns 0 the pointer must not be used.
    IFileIO* file = FileIOCreate(String("f"), false);
    EXPECT_EQ(file->AddRef(), 2u);
    EXPECT_EQ(file->Release(), 1u);
    file->Open(kCreateAlways);
    EXPECT_EQ(file->Release(), 0u);
    // The share lock went with the handle.
    FileIOPtr again = Make("f", false);
    EXPECT_EQ(again->SizeGet(), 0u);
}

}  // namespace
}  // namespace oq::util::file
