// What the file layer's writers promise beyond the content: the folder synced after a copy, a
// rename and a tree copy, the permissions and owner a copy gives, owner-only temporaries, and
// stale temporaries cleaned up instead of blocking later copies.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/file_replace.h"
#include "foundation/os_files.h"
#include "platform/fs.h"
#include "platform/testing/file_owner.h"
#include "platform/testing/temp_dir.h"

namespace oq::rgo::osdep {
namespace {

namespace fs = std::filesystem;

class FileDurabilityTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::fault::FileReset(); }
    void TearDown() override { platform::fault::FileReset(); }
    String Path(const std::string& name) const { return String(dir.Wide(name).c_str()); }
    std::uint64_t FolderSyncs() const { return platform::fault::FileCallsGet().folderSyncs; }
    std::size_t EntryCount() const {
        std::size_t count = 0;
        for (auto it = fs::directory_iterator(dir.Path()); it != fs::directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }
    oq::testing::TempDir dir;
};

TEST_F(FileDurabilityTest, CopyRenameAndTreeCopySyncTheTargetsFolder) {
    dir.Write("source", "content");
    std::uint64_t before = FolderSyncs();
    FileCopy(Path("source"), Path("copy"));
    EXPECT_GE(FolderSyncs(), before + 1);
    before = FolderSyncs();
    FileRename(Path("copy"), Path("renamed"));
    EXPECT_GE(FolderSyncs(), before + 1);
    fs::create_directories(dir.Path() / "tree" / "sub");
    dir.Write("tree/sub/f", "f");
    before = FolderSyncs();
    TreeCopy(Path("tree"), Path("out/tree"));
    // Two folders made above the copy, one inside it, and the file's folder.
    EXPECT_GE(FolderSyncs(), before + 4);

    // A failing folder sync is a failed copy, with the new content in place.
    dir.Write("source", "newer");
    platform::fault::FolderSyncFailNth(1);
    EXPECT_ANY_THROW(FileCopy(Path("source"), Path("renamed")));
    EXPECT_EQ(dir.Read("renamed"), "newer");
}

#ifndef _WIN32
// The new file has the source's permission bits, to a new and to an existing target alike.
TEST_F(FileDurabilityTest, CopyTakesTheSourcesMode) {
    const fs::perms modes[] = {
        fs::perms::owner_read | fs::perms::owner_write,
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
            fs::perms::others_read | fs::perms::others_exec};
    for (const fs::perms mode : modes) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) +
                         (existing ? " existing" : " new"));
            fs::remove(dir.Path() / "target");
            fs::remove(dir.Path() / "source");
            dir.Write("source", "private");
            fs::permissions(dir.Path() / "source", mode);
            if (existing) dir.Write("target", "old");
            FileCopy(Path("source"), Path("target"));
            EXPECT_EQ(dir.Read("target"), "private");
            EXPECT_EQ(fs::status(dir.Path() / "target").permissions(), mode);
            fs::permissions(dir.Path() / "target", fs::perms::owner_write, fs::perm_options::add);
        }
    }
}

// As root a replaced file keeps its owner and group; a new file belongs to the copier.
TEST_F(FileDurabilityTest, CopyAndReplacementKeepTheOwner) {
    if (!oq::testing::MayGiveFilesAway()) GTEST_SKIP() << "needs the right to give files away";
    dir.Write("source", "new");
    dir.Write("target", "old");
    ASSERT_TRUE(oq::testing::FileOwnerSet(dir.Path() / "target", 4321, 4322));
    FileCopy(Path("source"), Path("target"));
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    ASSERT_TRUE(oq::testing::FileOwnerGet(dir.Path() / "target", owner, group));
    EXPECT_EQ(owner, 4321u);
    EXPECT_EQ(group, 4322u);

    FileReplacement replacement;
    ASSERT_TRUE(replacement.Open(dir.Wide("target").c_str()));
    ASSERT_TRUE(replacement.Write("x", 1));
    ASSERT_TRUE(replacement.Commit());
    ASSERT_TRUE(oq::testing::FileOwnerGet(dir.Path() / "target", owner, group));
    EXPECT_EQ(owner, 4321u);
    EXPECT_EQ(group, 4322u);
}

// The temporary is owner-only from its creation, whatever the umask and the final mode.
TEST_F(FileDurabilityTest, TemporariesAreOwnerOnlyFromTheirCreation) {
    std::u16string name;
    const platform::FileHandle named = TemporaryCreateFor(dir.Wide("t").c_str(), name);
    ASSERT_NE(named, platform::kInvalidFileHandle);
    EXPECT_EQ(fs::status(fs::path(name)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    platform::FileClose(named);
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Open(dir.Wide("t2").c_str()));
    // A file without a name is seen through its descriptor.
    const fs::path open = replacement.TemporaryPath().empty()
                              ? fs::path("/proc/self/fd") / std::to_string(replacement.Handle())
                              : fs::path(replacement.TemporaryPath());
    EXPECT_EQ(fs::status(open).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}
#endif

// Temporaries left by crashes never block a copy: the target's stale ones (older than an hour)
// are removed, fresh ones and those of other files are left alone.
TEST_F(FileDurabilityTest, StaleTemporariesAreRemovedAndNeverBlockACopy) {
    dir.Write("source", "content");
    dir.Write("target", "old");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (int i = 0; i < 100; ++i) {
        const std::string digits = std::to_string(100 + i).substr(1);
        dir.Write("target.~copy" + digits, "stale");
        fs::last_write_time(dir.Path() / ("target.~copy" + digits), old);
        const std::u16string fresh = TemporaryNameFor(dir.Wide("target").c_str());
        fs::path stale(fresh);
        dir.Write(stale.filename().string(), "stale");
        fs::last_write_time(stale, old);
    }
    fs::permissions(dir.Path() / "target.~copy07", fs::perms::owner_read);
    // A young one that nobody holds was left by a crash too; one that a live writer holds stays.
    const fs::path crashed(TemporaryNameFor(dir.Wide("target").c_str()));
    dir.Write(crashed.filename().string(), "crashed");
    std::u16string live;
    const platform::FileHandle held = TemporaryCreateFor(dir.Wide("target").c_str(), live);
    ASSERT_NE(held, platform::kInvalidFileHandle);
    dir.Write(".other.0123456789abcdef.tmp", "not ours");
    fs::last_write_time(dir.Path() / ".other.0123456789abcdef.tmp", old);
    dir.Write("target.~copy08x", "not a temporary");
    fs::last_write_time(dir.Path() / "target.~copy08x", old);

    FileCopy(Path("source"), Path("target"));
    EXPECT_EQ(dir.Read("target"), "content");
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(fs::path(live)));
    EXPECT_TRUE(fs::exists(dir.Path() / ".other.0123456789abcdef.tmp"));
    EXPECT_EQ(EntryCount(), 5u);
    platform::FileClose(held);
    platform::FileDelete(live.c_str());
}

}  // namespace
}  // namespace oq::rgo::osdep
