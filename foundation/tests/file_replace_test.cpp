/*
 * Drives a file replacement from open through write to commit, and checks at each stage what the
 * folder holds: the target keeps its old bytes until the commit, and no temporary stays behind
 * afterwards. The fixture's temporary folder is the shared state, next to the platform layer's
 * fault settings and call counters. Folder syncs are measured as differences of a counter, and a
 * failed sync is provoked just before the commit. The last test covers the name functions alone,
 * without touching the disk.
 */
#include "foundation/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "platform/last_error.h"
#include "platform/testing/temp_dir.h"

namespace oq::rgo::osdep {
namespace {

namespace fs = std::filesystem;
using oq::testing::TempDir;

// Counts dot files too, as directory_iterator skips just "." and "..". A leftover temporary such
// as ".t.<digits>.tmp" therefore makes the count 2 instead of 1.
std::size_t EntryCount(const TempDir& dir) {
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(dir.Path()); it != fs::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

class FileReplacementTest : public ::testing::Test {
  protected:
    // Reset on both sides of a test, because an armed fault and the counters outlive the objects
    // of the test that used them.
    void SetUp() override { platform::fault::FileReset(); }
    void TearDown() override { platform::fault::FileReset(); }
    TempDir dir;
};

TEST_F(FileReplacementTest, CommitReplacesAndSyncsTheFolder) {
    dir.Write("t", "old");
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Open(dir.Wide("t").c_str()));
    ASSERT_TRUE(replacement.Write("new content", 11));
    EXPECT_EQ(dir.Read("t"), "old");
    // Taken after Open and Write, so the difference of 1 below belongs to Commit.
    const std::uint64_t before = platform::fault::FileCallsGet().folderSyncs;
    ASSERT_TRUE(replacement.Commit());
    EXPECT_TRUE(replacement.Replaced());
    EXPECT_EQ(platform::fault::FileCallsGet().folderSyncs, before + 1);
    EXPECT_EQ(dir.Read("t"), "new content");
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST_F(FileReplacementTest, DroppedWithoutCommitLeavesNothing) {
    dir.Write("t", "old");
    {
        // The inner scope matters: leaving it destroys the replacement without a commit, and that
        // is what discards the temporary.
        FileReplacement replacement;
        ASSERT_TRUE(replacement.Open(dir.Wide("t").c_str()));
        ASSERT_TRUE(replacement.Write("new", 3));
    }
    {
        FileReplacement named;
        ASSERT_TRUE(named.OpenNamed(dir.Wide("t").c_str(), dir.Wide("t~").c_str()));
        ASSERT_TRUE(named.Write("new", 3));
        EXPECT_TRUE(fs::exists(dir.Path() / "t~"));
        // A read-only temporary is removed all the same.
        ASSERT_TRUE(platform::FileReadOnlySet(dir.Wide("t~").c_str(), true));
    }
    EXPECT_EQ(dir.Read("t"), "old");
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST_F(FileReplacementTest, FailedFolderSyncIsReportedWithTheNewContentInPlace) {
    dir.Write("t", "old");
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Open(dir.Wide("t").c_str()));
    ASSERT_TRUE(replacement.Write("new", 3));
    // Armed after Open and Write so that it hits the sync inside Commit. The sync comes after the
    // move, so Commit returns false while Replaced() is true: a false result alone does not mean
    // that the target still has its old content.
    platform::fault::FolderSyncFailNth(1);
    EXPECT_FALSE(replacement.Commit());
    EXPECT_TRUE(replacement.Replaced());
    EXPECT_EQ(dir.Read("t"), "new");
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST_F(FileReplacementTest, NamedTemporaryKeepsItsNameUntilTheCommit) {
    dir.Write("t", "old");
    FileReplacement replacement;
    ASSERT_TRUE(replacement.OpenNamed(dir.Wide("t").c_str(), dir.Wide("t~").c_str()));
    ASSERT_TRUE(replacement.Write("new", 3));
    EXPECT_TRUE(fs::exists(dir.Path() / "t~"));
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(dir.Read("t"), "new");
    EXPECT_FALSE(fs::exists(dir.Path() / "t~"));
    // An existing name is never taken over.
    dir.Write("t~", "other");
    FileReplacement second;
    EXPECT_FALSE(second.OpenNamed(dir.Wide("t").c_str(), dir.Wide("t~").c_str()));
    // Read directly after the failed call, before other file calls can change the last error.
    EXPECT_EQ(platform::LastErrorGet(), platform::kErrorFileExists);
    EXPECT_EQ(dir.Read("t~"), "other");
}

#ifndef _WIN32
// The temporary is written and moved through the handle that made it: a link swapped in for
// its name is never followed, and nothing is moved over the target.
TEST_F(FileReplacementTest, ATemporarySwappedForALinkIsNotMoved) {
    dir.Write("t", "old");
    dir.Write("other", "other");
    FileReplacement replacement;
    ASSERT_TRUE(replacement.OpenNamed(dir.Wide("t").c_str(), dir.Wide("t~").c_str()));
    ASSERT_TRUE(replacement.Write("new", 3));
    fs::remove(dir.Path() / "t~");
    fs::create_symlink(dir.Path() / "other", dir.Path() / "t~");
    EXPECT_FALSE(replacement.Commit());
    EXPECT_FALSE(replacement.Replaced());
    EXPECT_EQ(dir.Read("t"), "old");
    EXPECT_EQ(dir.Read("other"), "other");
    // Both files were made by the same helper and so began with equal modes. A mode change that
    // went through the link to "other" would make them differ.
    EXPECT_EQ(fs::status(dir.Path() / "other").permissions(),
              fs::status(dir.Path() / "t").permissions());
}
#endif

TEST_F(FileReplacementTest, MoveAsideAndBackSyncsTheFolder) {
    dir.Write("m", "member");
    const std::u16string aside = TemporaryNameFor(dir.Wide("m").c_str());
    // IsTemporaryOf matches bare file names, so the folder is stripped from the path first.
    EXPECT_TRUE(IsTemporaryOf(fs::path(aside).filename().u16string(), u"m"));
    const std::uint64_t before = platform::fault::FileCallsGet().folderSyncs;
    ASSERT_TRUE(FileMoveSynced(dir.Wide("m").c_str(), aside.c_str()));
    EXPECT_FALSE(fs::exists(dir.Path() / "m"));
    ASSERT_TRUE(FileMoveSynced(aside.c_str(), dir.Wide("m").c_str()));
    EXPECT_EQ(platform::fault::FileCallsGet().folderSyncs, before + 2);
    EXPECT_EQ(dir.Read("m"), "member");
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST(TemporaryNames, CarryTheTargetAndAreToldApart) {
    const std::u16string a = TemporaryNameFor(u"/x/target.qrv");
    const std::u16string b = TemporaryNameFor(u"/x/target.qrv");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 15), u"/x/.target.qrv.");
    // "/x/" is 3, the dot 1, "target.qrv" 10, the next dot 1, the hex digits 16 and ".tmp" 4,
    // which makes 35.
    EXPECT_EQ(a.size(), 3u + 1 + 10 + 1 + 16 + 4);
    struct Case {
        const char16_t* name;
        bool ofTarget;
    };
    // Two forms count: ".t." with 16 hex digits and ".tmp", and "t.~copy" with two digits. The
    // refused names have a "g" among the digits, another target "tt", 15 digits, a single copy
    // digit, or no target name at all.
    const Case cases[] = {
        {u".t.0123456789abcdef.tmp", true},
        {u"t.~copy07", true},
        {u".t.0123456789abcdeg.tmp", false},
        {u".tt.0123456789abcdef.tmp", false},
        {u".t.0123456789abcde.tmp", false},
        {u"t.~copy7", false},
        {u"oqs1A2B.tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTemporaryOf(c.name, u"t"), c.ofTarget) << fs::path(c.name).string();
    }
    // A root keeps its separator, a bare name lies in ".", and a backslash separates on every
    // platform.
    EXPECT_EQ(FolderOf(u"/x/t"), u"/x");
    EXPECT_EQ(FolderOf(u"/t"), u"/");
    EXPECT_EQ(FolderOf(u"t"), u".");
    EXPECT_EQ(FolderOf(u"C:\\t"), u"C:\\");
}

}  // namespace
}  // namespace oq::rgo::osdep
