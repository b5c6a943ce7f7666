// Crash tests (POSIX): a child process is killed with SIGKILL at a seeded random moment while it
// saves a header, grows and compacts a bulk file, and copies and renames a file set; after each
// kill the set on disk must open and read back as either the complete old generation or the
// complete new one, and a later complete save must leave no temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/interfaces/file.h"
#include "platform/testing/child_program.h"
#include "platform/testing/temp_dir.h"
#include "testhost/testing/stored_host.h"
#include "tools/korqrv/library.h"
#include "tools/tests/crash_set.h"

#ifndef OQ_KORQRV_PATH
#error "OQ_KORQRV_PATH names the built plugin library"
#endif
#ifndef OQ_CRASH_CHILD_PATH
#error "OQ_CRASH_CHILD_PATH names the crash child program"
#endif

namespace {

namespace fs = std::filesystem;
using std::chrono::microseconds;

// Kill moments per operation; the seed makes the moments reproducible (the moment a given delay
// hits inside the child still depends on the machine).
constexpr int kMoments = 200;
constexpr std::uint32_t kSeed = 18;

class CrashTest : public ::testing::Test {
  protected:
    std::u16string Wide(const std::string& name) const { return dir.Wide(name); }
    std::string Narrow(const std::string& name) const { return (dir.Path() / name).string(); }

    // The child's arguments for an operation.
    oq::testing::ChildProgram Child(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{arguments[0], OQ_KORQRV_PATH};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        return oq::testing::ChildProgram(OQ_CRASH_CHILD_PATH, all);
    }

    // How long one uninterrupted run of the operation takes (it then has run once).
    microseconds Duration(const std::vector<std::string>& arguments) {
        const auto start = std::chrono::steady_clock::now();
        oq::testing::ChildProgram child = Child(arguments);
        EXPECT_EQ(child.Wait(), 0);
        return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    }

    // The number of files the file-set object lists for the header.
    std::uint32_t SetFiles(const std::string& name) {
        auto* files =
            library.Make<DataCache::plugin::IFile>(&stored.host, DataCache::plugin::IID_IFile);
        oq::rgo::Vector<oq::rgo::String> list;
        files->FileListGet(oq::rgo::String(Wide(name).c_str()), list);
        files->Release();
        return list.Size();
    }

    std::int32_t Check(const std::string& name, std::string& text) {
        return crash::Check(library, &stored.host, Wide(name), text);
    }

    // The files of the folder other than logs and the temporaries of killed writers (hidden
    // ".NAME.<hex>.tmp" names, which no open takes for data); those are counted.
    std::set<std::string> Files() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".log") continue;
            if (name[0] == '.' && entry.path().extension() == ".tmp") {
                ++temporaries;
                continue;
            }
            names.insert(name);
        }
        return names;
    }
    int temporaries = 0;

    // Save or compact: each kill leaves generation g or g + 1.
    void SaveKilled(const std::string& op) {
        crash::Create(library, &stored.host, Wide("set.qrv"), 0);
        std::int32_t g = 0;
        const microseconds duration = Duration({op, dir.Path().string(), std::to_string(++g)});
        std::mt19937 random(kSeed + static_cast<std::uint32_t>(op.size()));
        std::uniform_int_distribution<std::int64_t> moment(0, duration.count() * 6 / 5);
        int killed = 0;
        for (int i = 0; i < kMoments && !HasFailure(); ++i) {
            const microseconds delay(moment(random));
            oq::testing::ChildProgram child =
                Child({op, dir.Path().string(), std::to_string(g + 1)});
            const bool cut = child.KillAfter(delay);
            killed += cut ? 1 : 0;
            std::string text;
            const std::int32_t found = Check("set.qrv", text);
            SCOPED_TRACE(op + " killed after " + std::to_string(delay.count()) + " us");
            if (cut) {
                ASSERT_TRUE(found == g || found == g + 1) << "generation " << found << ": " << text;
            } else {
                ASSERT_EQ(child.Wait(), 0);
                ASSERT_EQ(found, g + 1) << text;
            }
            g = found;
        }
        // A complete save after all that leaves the set and nothing else.
        oq::testing::ChildProgram last = Child({op, dir.Path().string(), std::to_string(g + 1)});
        ASSERT_EQ(last.Wait(), 0);
        std::string text;
        EXPECT_EQ(Check("set.qrv", text), g + 1) << text;
        EXPECT_EQ(Files(), (std::set<std::string>{"set.qrv", "set.qrx"}));
        // The set's own list never names a temporary.
        EXPECT_EQ(SetFiles("set.qrv"), 2u);
        EXPECT_GT(killed, kMoments / 4) << "too few kills landed inside the operation";
        RecordProperty("kills", killed);
        RecordProperty("temporaries_left", temporaries);
    }

    testhost::testing::StoredHost stored;
    korqrv::Library library{korqrv::Utf16(OQ_KORQRV_PATH)};
    oq::testing::TempDir dir;
};

TEST_F(CrashTest, KilledHeaderSavesLeaveTheOldOrTheNewSet) {
    SaveKilled("save");
}

// Open: a save that compacts moves the member file aside and the packed copy to its name before
// the header is replaced; a kill between those moves and the header's rename leaves the old
// header over the packed member file. The include layer's Commit needs the journal of its moves
// (written and flushed before the first, replayed by the next open or save) to close it.
TEST_F(CrashTest, KilledCompactingSavesLeaveTheOldOrTheNewSet) {
    SaveKilled("compact");
}

// Copy over an existing set: the target is its old generation or the source's, complete.
// Open: the copy moves the target's old files aside and the new ones to their names; a kill
// between those moves leaves a header whose bulk file is aside (seen as "Unable to open
// copy.qrx"). The file-set interface needs the same journal of its moves to close it.
TEST_F(CrashTest, KilledCopiesLeaveTheOldOrTheNewTarget) {
    crash::Create(library, &stored.host, Wide("set.qrv"), 1);
    crash::Create(library, &stored.host, Wide("copy.qrv"), 0);
    const microseconds duration = Duration({"copy", dir.Path().string()});
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::int64_t> moment(0, duration.count() * 6 / 5);
    std::string text;
    std::int32_t target = Check("copy.qrv", text);
    ASSERT_EQ(target, 1) << text;
    int killed = 0;
    for (int i = 0; i < kMoments && !HasFailure(); ++i) {
        const std::int32_t source = i + 2;
        crash::Write(library, &stored.host, Wide("set.qrv"), source - 1, source, false);
        const microseconds delay(moment(random));
        oq::testing::ChildProgram child = Child({"copy", dir.Path().string()});
        const bool cut = child.KillAfter(delay);
        killed += cut ? 1 : 0;
        SCOPED_TRACE("copy killed after " + std::to_string(delay.count()) + " us");
        ASSERT_EQ(Check("set.qrv", text), source) << text;
        const std::int32_t found = Check("copy.qrv", text);
        if (cut) {
            ASSERT_TRUE(found == target || found == source)
                << "generation " << found << ": " << text;
        } else {
            ASSERT_EQ(child.Wait(), 0);
            ASSERT_EQ(found, source) << text;
        }
        target = found;
    }
    oq::testing::ChildProgram last = Child({"copy", dir.Path().string()});
    ASSERT_EQ(last.Wait(), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"copy.qrv", "copy.qrx", "set.qrv", "set.qrx"}));
    EXPECT_EQ(SetFiles("copy.qrv"), 2u);
    EXPECT_GT(killed, kMoments / 4);
    RecordProperty("kills", killed);
    RecordProperty("temporaries_left", temporaries);
}

// Rename: the set is complete under one of the two names.
// Open: a kill between the moves of a rename leaves the old header without its bulk file, or
// neither header under its name; the journal of the file-set interface's moves closes it.
TEST_F(CrashTest, KilledRenamesLeaveTheSetUnderOneName) {
    crash::Create(library, &stored.host, Wide("a.qrv"), 7);
    const microseconds duration = Duration({"rename", Narrow("a.qrv"), Narrow("b.qrv")});
    std::mt19937 random(kSeed + 1);
    std::uniform_int_distribution<std::int64_t> moment(0, duration.count() * 6 / 5);
    // The measuring run moved the set to b.
    std::string at = "b", other = "a";
    int killed = 0;
    for (int i = 0; i < kMoments && !HasFailure(); ++i) {
        const microseconds delay(moment(random));
        oq::testing::ChildProgram child =
            Child({"rename", Narrow(at + ".qrv"), Narrow(other + ".qrv")});
        const bool cut = child.KillAfter(delay);
        killed += cut ? 1 : 0;
        SCOPED_TRACE("rename killed after " + std::to_string(delay.count()) + " us");
        std::string atText, otherText;
        const std::int32_t old = Check(at + ".qrv", atText);
        const std::int32_t moved = Check(other + ".qrv", otherText);
        ASSERT_NE(old, -2) << atText;
        ASSERT_NE(moved, -2) << otherText;
        ASSERT_TRUE(old == 7 || moved == 7)
            << at << ": " << atText << "; " << other << ": " << otherText;
        if (!cut) {
            ASSERT_EQ(child.Wait(), 0);
            ASSERT_EQ(moved, 7) << otherText;
        }
        if (old == 7 && moved == 7) {
            // Both complete: the old name goes, as the finished rename would have done.
            auto* files =
                library.Make<DataCache::plugin::IFile>(&stored.host, DataCache::plugin::IID_IFile);
            files->Delete(oq::rgo::String(Wide(at + ".qrv").c_str()));
            files->Release();
        }
        if (moved == 7) std::swap(at, other);
    }
    EXPECT_GT(killed, kMoments / 4);
    RecordProperty("kills", killed);
}

}  // namespace
