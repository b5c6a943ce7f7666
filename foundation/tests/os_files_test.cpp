/*
 * Runs the file, folder and tree operations, and BinaryFile beneath them, on real files in a
 * temporary directory. Most cases first lay out files through the fixture, then call one operation
 * and look at the disk with std::filesystem, so the result is judged independently of the library.
 * Failures are pinned by exception type together with the source name and line the exception
 * carries, which ties the expectations to the exact place of each throw. Fault hooks make reads,
 * writes and opens fail on demand. Counts of directory entries show whether a failed operation
 * left something behind.
 */
#include "foundation/os_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/binary_file.h"
#include "foundation/exception.h"
#include "foundation/message_exception.h"
#include "foundation/os_error.h"
#include "foundation/path.h"
#include "foundation/tests/expect_thrown.h"
#include "platform/fs.h"
#include "platform/testing/hostile_input.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wine.h"

namespace oq::rgo::osdep {
namespace {

namespace fs = std::filesystem;
using exception::AccessDenied;
using exception::FileReadFailed;
using exception::FileWriteFailed;
using exception::InvalidArgument;
using exception::NonexistentException;
using exception::ObjectAlreadyExists;
using testing::ExpectThrownAt;

// GoogleTest builds a new fixture for each test, so each one starts with its own directory and may
// reuse names such as "f" or "src".
class OsFilesTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& content) {
        dir.Write(name, content);
    }
    std::string Read(const std::string& name) { return dir.Read(name); }
    // The default empty name gives the temporary directory itself. Tests that need a relative path
    // build a String directly instead, since this helper prefixes the directory.
    String Path(const std::string& name = "") const { return String(dir.Wide(name).c_str()); }
    // Counts direct children only: a folder counts as one whatever it holds, and a link counts as
    // itself. The iterator leaves out "." and "..", so an empty folder gives 0.
    std::size_t EntryCount(const std::string& name = "") {
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(dir.Path() / name); it != fs::directory_iterator();
             ++it) {
            ++count;
        }
        return count;
    }

    // src/a and src/sub/b.
    void WriteSourceTree() {
        // After this helper src has two entries, a and sub, and src/sub has one, b. Tests compare
        // against these counts to show that the source did not change.
        fs::create_directories(dir.Path() / "src" / "sub");
        Write("src/a", "a");
        Write("src/sub/b", "b");
    }

    oq::testing::TempDir dir;
};

TEST_F(OsFilesTest, FileCopyOntoItselfKeepsTheContent) {
    Write("f", "content");
    FileCopy(Path("f"), Path("f"));
    EXPECT_EQ(Read("f"), "content");
    fs::create_directory(dir.Path() / "d");
    // The same file under another spelling: comparing the two path texts would not reveal it.
    // Folder d has to exist, since POSIX resolves "d/.." through the real folder.
    FileCopy(Path("f"), Path("d/../f"));
    EXPECT_EQ(Read("f"), "content");
    // The entries are f and d, so neither copy left an extra file.
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(OsFilesTest, FileCopyFailingMidwayLeavesTheTargetIntact) {
    Write("source", std::string(100, 's'));
    Write("target", "old target");
    // The source has 100 bytes, so a limit of 10 makes the copy fail after writing has become
    // possible. The target can keep its old text only if the new bytes go elsewhere first and
    // replace it at the end.
    platform::fault::WriteLimit(10);
    ExpectThrownAt<FileWriteFailed>([&] { FileCopy(Path("source"), Path("target")); }, "path",
                                    798);
    // Lifts the write limit, so that the next failure comes from the read fault alone and is
    // reported as FileReadFailed.
    platform::fault::FileReset();
    EXPECT_EQ(Read("target"), "old target");
    EXPECT_EQ(EntryCount(), 2u);  // the temporary file is gone

    platform::fault::ReadFailNth(1);
    ExpectThrownAt<FileReadFailed>([&] { FileCopy(Path("source"), Path("target")); }, "path",
                                   795);
    EXPECT_EQ(Read("target"), "old target");
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(OsFilesTest, FileCopyReplacesTheContent) {
    // 40000 bytes need three passes of the 16384-byte copy buffer: two full ones make 32768, and
    // the last carries 7232. A loop that mishandled the partial last pass would show in the
    // content.
    Write("source", std::string(40000, 'n'));
    Write("target", "old");
    FileCopy(Path("source"), Path("target"));
    EXPECT_EQ(Read("target"), std::string(40000, 'n'));
    FileCopy(Path("source"), Path("new"));
    EXPECT_EQ(Read("new").size(), 40000u);
}

TEST_F(OsFilesTest, FileCopyOntoALinkReplacesTheFileItNames) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no symbolic links";
    Write("source", "new");
    Write("named", "old");
    fs::create_symlink(dir.Path() / "named", dir.Path() / "link");
    FileCopy(Path("source"), Path("link"));
    // Moving a finished copy onto the link's own path would turn the link into a plain file. The
    // link has to be resolved first, so that the file it names is what gets replaced.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link"));
    EXPECT_EQ(Read("named"), "new");
    EXPECT_EQ(EntryCount(), 3u);
}

TEST_F(OsFilesTest, FileCopyChecksItsPaths) {
    Write("f", "x");
    fs::create_directory(dir.Path() / "d");
    ExpectThrownAt<NonexistentException>([&] { FileCopy(Path("missing"), Path("t")); }, "path",
                                         767);
    // A folder as source is reported just like a missing one, because the source must be an
    // existing file.
    ExpectThrownAt<NonexistentException>([&] { FileCopy(Path("d"), Path("t")); }, "path", 767);
    ExpectThrownAt<InvalidArgument>([&] { FileCopy(String(u"f"), Path("t")); }, "path", 711);
    ExpectThrownAt<InvalidArgument>([&] { FileCopy(Path("f"), String(u"t")); }, "path", 770);
    // A folder as target is refused at the same place as a relative target, before data is copied.
    ExpectThrownAt<InvalidArgument>([&] { FileCopy(Path("f"), Path("d")); }, "path", 770);
    // Both paths are valid here, so the failure comes from the first open, and the error of
    // BinaryFile reaches the caller unchanged. No target may appear.
    platform::fault::OpenAccessDeniedNth(1);
    ExpectThrownAt<PosixError>([&] { FileCopy(Path("f"), Path("t")); }, "BinaryFile", 129);
    EXPECT_FALSE(fs::exists(dir.Path() / "t"));
}

TEST_F(OsFilesTest, TreeDeleteRemovesLinksWithoutFollowingThem) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no symbolic links";
    oq::testing::TempDir outside;
    std::ofstream(outside.Path() / "keep") << "x";
    fs::create_directories(dir.Path() / "tree" / "sub");
    Write("tree/sub/f", "x");
    Write("tree/g", "x");
    // One link to a folder and one to a file, at different depths. Descending through dirlink
    // would delete keep, which lies outside the tree.
    fs::create_directory_symlink(outside.Path(), dir.Path() / "tree" / "sub" / "dirlink");
    fs::create_symlink(outside.Path() / "keep", dir.Path() / "tree" / "filelink");
    TreeDelete(Path("tree"));
    EXPECT_FALSE(fs::exists(dir.Path() / "tree"));
    EXPECT_TRUE(fs::exists(outside.Path() / "keep"));

    // The tree is already gone, yet the relative path gives InvalidArgument: the form of the path
    // is checked before its existence.
    ExpectThrownAt<InvalidArgument>([&] { TreeDelete(String(u"tree")); }, "path", 677);
    ExpectThrownAt<NonexistentException>([&] { TreeDelete(Path("tree")); }, "path", 680);
}

TEST_F(OsFilesTest, TreeCopyRefusesATargetInsideTheSource) {
    fs::create_directories(dir.Path() / "src" / "sub");
    // The source itself, a folder below it, a spelling in other case, a detour through "..", and a
    // doubled separator. Without the refusal, a copy into its own source could keep meeting the
    // folders it has just made.
    for (const char* target : {"src", "src/sub/copy", "SRC/Sub/copy", "src/../src/x", "src//x"}) {
        // Names differing in case only are two folders on POSIX.
        if (kNativeStyle != PathStyle::Windows && target[0] == 'S') continue;
        ExpectThrownAt<InvalidArgument>([&] { TreeCopy(Path("src"), Path(target)); }, "path",
                                        690);
        // Spelled with '/' after the directory: Windows reads it as '\' too.
        ExpectThrownAt<InvalidArgument>(
            [&] { TreeCopy(Path("src"), Path() + u"/" + String(target)); }, "path", 690);
    }
    // src/sub is still empty, so the refusals came before a copy folder was made.
    EXPECT_EQ(EntryCount("src/sub"), 0u);
    if (kNativeStyle != PathStyle::Windows) {
        // With case-sensitive names SRC is a separate folder, so the copy is allowed and the
        // missing parents SRC and Sub are created. The source holds just sub, which must turn up
        // inside copy.
        TreeCopy(Path("src"), Path("SRC/Sub/copy"));
        EXPECT_TRUE(fs::is_directory(dir.Path() / "SRC" / "Sub" / "copy" / "sub"));
    }
}

#ifndef _WIN32
// A link to the source (or into it) leads a copy into the source only in its text: refused, and
// the source is unchanged.
TEST_F(OsFilesTest, TreeCopyIntoItselfThroughALinkIsRefused) {
    WriteSourceTree();
    fs::create_directory_symlink(dir.Path() / "src", dir.Path() / "alias");
    fs::create_directory_symlink(dir.Path() / "src" / "sub", dir.Path() / "subalias");
    // In the last target only subalias exists, and deeper/copy is still to be made. The check
    // therefore has to resolve the existing front part of the path, as resolving the whole path
    // would find nothing.
    for (const char* target : {"alias/copy", "alias", "subalias/deeper/copy"}) {
        ExpectThrownAt<InvalidArgument>([&] { TreeCopy(Path("src"), Path(target)); }, "path",
                                        690);
    }
    EXPECT_EQ(EntryCount("src"), 2u);
    EXPECT_EQ(EntryCount("src/sub"), 1u);
}

// A FIFO, socket or dangling link anywhere in the source is refused, naming it, before anything
// is written: the copy returns at once instead of waiting on the FIFO.
TEST_F(OsFilesTest, TreeCopyRefusesSpecialFilesBeforeWritingAnything) {
    const char* const kinds[] = {"fifo", "socket", "dangling link"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // Each round rebuilds the source, since the odd entry of the previous round would
        // otherwise still be there.
        fs::remove_all(dir.Path() / "src");
        WriteSourceTree();
        const fs::path special = dir.Path() / "src" / "sub" / "odd";
        // The first letter selects the kind: f for the FIFO, s for the socket, otherwise the
        // dangling link.
        if (kind[0] == 'f') {
            ASSERT_TRUE(oq::testing::FifoCreate(special));
        } else if (kind[0] == 's') {
            ASSERT_TRUE(oq::testing::SocketCreate(special));
        } else {
            // "nowhere" is not created, so the link has no target.
            fs::create_symlink(dir.Path() / "nowhere", special);
        }
        try {
            TreeCopy(Path("src"), Path("copy/deep"));
            ADD_FAILURE() << "nothing thrown";
        } catch (const exception::AccessDenied& error) {
            EXPECT_NE(std::string(error.what()).find("odd"), std::string::npos) << error.what();
        }
        // Looks at copy, the parent of the target copy/deep, so even the creation of parents must
        // wait until the whole source has been checked.
        EXPECT_FALSE(fs::exists(dir.Path() / "copy"));
    }
}

// A copy that fails part way removes the folders and files it made, also the target's parents.
TEST_F(OsFilesTest, FailingTreeCopyLeavesNoPartialTarget) {
    WriteSourceTree();
    Write("src/sub/c", std::string(100, 'c'));
    // Files a and b hold one byte each and c holds 100. Whatever order the folder is read in, c
    // goes past a limit of 2, so the failure does not depend on that order.
    oq::platform::fault::WriteLimit(1 + 1);
    EXPECT_ANY_THROW(TreeCopy(Path("src"), Path("copy/deep")));
    oq::platform::fault::FileReset();
    EXPECT_FALSE(fs::exists(dir.Path() / "copy"));
    // The one entry left is src.
    EXPECT_EQ(EntryCount(""), 1u);
}
#endif

TEST_F(OsFilesTest, TreeCopyOfAMissingOrFileSourceFailsAndCreatesNothing) {
    Write("file", "x");
    // A plain file is not accepted as the source of a tree copy and fails like a missing one. In
    // both cases the check precedes the creation of the target.
    for (const char* source : {"missing", "file"}) {
        ExpectThrownAt<NonexistentException>([&] { TreeCopy(Path(source), Path("copy")); },
                                             "path", 686);
        EXPECT_FALSE(fs::exists(dir.Path() / "copy"));
    }
}

TEST_F(OsFilesTest, TreeCopyCopiesFilesAndDirectories) {
    WriteSourceTree();
    TreeCopy(Path("src"), Path("copy/deep"));
    EXPECT_EQ(Read("copy/deep/a"), "a");
    EXPECT_EQ(Read("copy/deep/sub/b"), "b");
    EXPECT_EQ(Read("src/a"), "a");
}

TEST_F(OsFilesTest, TreeCopyLeavesDirectoryLinksOut) {
    if (oq::testing::UnderWine()) GTEST_SKIP() << "wine makes no symbolic links";
    oq::testing::TempDir outside;
    std::ofstream(outside.Path() / "far") << "x";
    WriteSourceTree();
    // The link is valid and leads to a folder, so it is skipped without an error and the rest is
    // still copied. A dangling link, by contrast, makes the copy fail.
    fs::create_directory_symlink(outside.Path(), dir.Path() / "src" / "dirlink");
    TreeCopy(Path("src"), Path("copy/deep"));
    EXPECT_EQ(Read("copy/deep/sub/b"), "b");
    EXPECT_FALSE(fs::exists(dir.Path() / "copy" / "deep" / "dirlink"));
}

TEST_F(OsFilesTest, DirectoryCreateAndRemoveErrors) {
    DirectoryCreate(Path("d"));
    ExpectThrownAt<ObjectAlreadyExists>([&] { DirectoryCreate(Path("d")); }, "path", 410);
    // Caught by hand because the message is checked too: it must name the full path that was asked
    // for, not the missing parent.
    try {
        DirectoryCreate(Path("missing/d"));
        ADD_FAILURE() << "nothing thrown";
    } catch (const AccessDenied& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Access denied: " + (dir.Path() / "missing" / "d").string());
        ASSERT_NE(e.File(), nullptr);
        EXPECT_STREQ(e.File(), "path");
        EXPECT_EQ(e.Line(), 412u);
    }
    // Any other failure: a parent that is a file. Windows reports such a parent as a missing
    // path; a name it cannot take is another failure there.
    Write("plain", "x");
#ifdef _WIN32
    ExpectThrownAt<AccessDenied>([&] { DirectoryCreate(Path("plain/d")); }, "path", 412);
    ExpectThrownAt<AccessDenied>([&] { DirectoryCreate(Path("a<b")); }, "path", 419);
#else
    ExpectThrownAt<AccessDenied>([&] { DirectoryCreate(Path("plain/d")); }, "path", 419);
#endif
    Write("d/f", "x");
    // A folder that still holds a file is not removed.
    ExpectThrownAt<AccessDenied>([&] { DirectoryRemove(Path("d")); }, "path", 437);
    // The guarded form wants an absolute path to an existing folder. A file and a relative path
    // are both reported as nonexistent.
    ExpectThrownAt<NonexistentException>([&] { DirectoryRemoveGuarded(Path("d/f")); }, "path",
                                         668);
    ExpectThrownAt<NonexistentException>([&] { DirectoryRemoveGuarded(String(u"d")); }, "path",
                                         668);
    // Empties d first, so the guarded removal can succeed.
    FileDelete(Path("d/f"));
    DirectoryRemoveGuarded(Path("d"));
    EXPECT_FALSE(fs::exists(dir.Path() / "d"));
}

TEST_F(OsFilesTest, DirectoryCreateWithParentsCreatesEveryMissingLevel) {
    // The doubled and the trailing separator produce no empty level: the result is simply a, b and
    // c.
    DirectoryCreateWithParents(Path("a/b//c/"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b" / "c"));
    // Unlike DirectoryCreate, repeating the call on an existing folder is no error.
    DirectoryCreateWithParents(Path("a/b/c"));
    ExpectThrownAt<InvalidArgument>([&] { DirectoryCreateWithParents(String(u"a/b")); }, "path",
                                    529);
    Write("file", "x");
    // A file in the place of a parent does not count as an existing level. The error is the one
    // DirectoryCreate gives for a name already taken.
    ExpectThrownAt<ObjectAlreadyExists>([&] { DirectoryCreateWithParents(Path("file/x")); },
                                        "path", 410);
}

TEST_F(OsFilesTest, FileDeleteAndRenameWithWidePaths) {
    // The characters take 2, 3 and 4 bytes in UTF-8. The last lies beyond U+FFFF and becomes two
    // UTF-16 units, so the path conversion must keep surrogate pairs together.
    const std::string name = "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E";  // ä€𝄞
    Write(name, "x");
    Write("other", "y");
    EXPECT_TRUE(FileExists(Path(name)));
    // The target exists and is replaced: other now holds "x" instead of "y".
    FileRename(Path(name), Path("other"));
    EXPECT_EQ(Read("other"), "x");
    FileRename(Path("other"), Path(name));
    FileDelete(Path(name));
    EXPECT_FALSE(FileExists(Path(name)));

    ExpectThrownAt<InvalidArgument>([&] { FileDelete(String(u"x")); }, "path", 752);
    ExpectThrownAt<InvalidArgument>([&] { FileRename(Path("a"), String(u"b")); }, "path", 845);
    ExpectThrownAt<WinError>([&] { FileRename(Path("missing"), Path("b")); }, "path", 849);
    ExpectThrownAt<InvalidArgument>([&] { FileExists(String(u"x")); }, "path", 711);
    // An existing folder is not a file, so the answer is false rather than an exception, which is
    // kept for relative paths.
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_TRUE(DirectoryExists(StringA(dir.Path().string().c_str())));
    EXPECT_TRUE(PathIsAbsoluteDirectory(Path()));
}

TEST_F(OsFilesTest, FileDeleteOfAReadOnlyFileIsAccessDenied) {
    Write("ro", "x");
    // On POSIX, deleting a file depends on the rights of its folder, not of the file. The refusal
    // expected here therefore needs a check of the file's own write permission.
    fs::permissions(dir.Path() / "ro", fs::perms::owner_write, fs::perm_options::remove);
    try {
        FileDelete(Path("ro"));
        ADD_FAILURE() << "nothing thrown";
    } catch (const WinError& e) {
        EXPECT_EQ(e.Code(), 0x80070005u);
        EXPECT_EQ(e.Line(), 756u);
    }
    EXPECT_TRUE(fs::exists(dir.Path() / "ro"));
}

TEST_F(OsFilesTest, CurrentDirectorySetReturnsTheOldOne) {
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end, before the fixture removes the directory it points to.
    const fs::path saved = fs::current_path();
    const String old = CurrentDirectorySet(Path());
    EXPECT_EQ(std::u16string(old.Begin(), old.End()), saved.u16string());
    EXPECT_EQ(fs::current_path(), dir.Path());
    ExpectThrownAt<WinError>([&] { CurrentDirectorySet(Path("missing")); }, "path", 178);
    fs::current_path(saved);
}

TEST_F(OsFilesTest, BinaryFileOpenReadWriteAndSize) {
    BinaryFile file;
    ExpectThrownAt<PosixError>([&] { file.Open(Path("missing"), BinaryFile::kRead); },
                               "BinaryFile", 129);
    file.Open(Path("f"), BinaryFile::kReadWrite | BinaryFile::kCreate);
    // Opening an object that is already open is refused and leaves the first file usable, as the
    // write below shows.
    ExpectThrownAt<PosixError>([&] { file.Open(Path("f"), BinaryFile::kRead); }, "BinaryFile",
                               87);
    EXPECT_EQ(file.Write("abcdef", 6), 6);
    file.Flush();
    // Cuts the six bytes written to three, so "abc" remains.
    file.SetSize(3);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Read("f"), "abc");

    file.Open(Path("f"), BinaryFile::kRead);
    char buffer[8];
    // 0x100000000 is 2^32, one more than 32 bits can hold. The size is rejected before reading
    // starts, so the 8-byte buffer is untouched and the next read still begins at the first byte.
    ExpectThrownAt<exception::OutOfRange>([&] { file.Read(buffer, 0x100000000u); },
                                          "NumericCast", 67);
    // A read larger than the file returns the 3 bytes there are, and a read at the end returns 0
    // instead of throwing.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
    // The file is open for reading only, so its size cannot be changed.
    ExpectThrownAt<PosixError>([&] { file.SetSize(1); }, "BinaryFile", 272);
    file.Close();
    ExpectThrownAt<PosixError>([&] { file.Flush(); }, "BinaryFile", 227);

    // Truncation happens on opening: the file is empty although nothing is written.
    file.Open(Path("f"), BinaryFile::kWrite | BinaryFile::kTruncate);
    file.Close();
    EXPECT_EQ(Read("f"), "");
}

TEST_F(OsFilesTest, BinaryFileModeBitsTheSystemRefusesFailAt129) {
    BinaryFile file;
    try {
        // Write-only and read-write access contradict each other, and the system answers with
        // EINVAL. The failed open must leave the object closed and, despite kCreate, make no file.
        file.Open(Path("f"), BinaryFile::kWrite | BinaryFile::kReadWrite | BinaryFile::kCreate);
        ADD_FAILURE() << "nothing thrown";
    } catch (const PosixError& e) {
        EXPECT_EQ(e.NativeCode(), static_cast<std::uint32_t>(EINVAL));
        EXPECT_EQ(e.Line(), 129u);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(fs::exists(dir.Path() / "f"));
}

}  // namespace
}  // namespace oq::rgo::osdep
