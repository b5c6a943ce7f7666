// The crash journal of a file set: a copy or rename cut short at any change is finished or
// undone by the next operation on either header, and a journal that is torn, foreign or that
// leads outside its set is deleted without being followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/error_value.h"
#include "host/file_set.h"
#include "host/set_journal.h"
#include "host/tests/file_set_test_util.h"
#include "platform/fs.h"
#include "platform/testing/fault_sweep.h"

namespace {

using oq::host::JournalPathFor;
using oq::host::JournalReplay;
using oq::host::ReplayOutcome;
using oq::host::SetJournal;
using oq::host::testing::FileSetTest;
using oq::host::testing::HeaderText;
using Files = std::map<std::string, std::string>;

// What a later operation finds: the folder without what a killed operation may leave before its
// journal is written, which every later operation of that name removes or replaces: temporaries
// (".<name>.<hex>.tmp") and the new header "<target>~".
Files WithoutLeftovers(Files content) {
    for (auto entry = content.begin(); entry != content.end();) {
        const std::string& name = entry->first;
        const std::string base = name.substr(name.find_last_of('/') + 1);
        const bool leftover =
            (base.size() > 5 && base[0] == '.' && base.compare(base.size() - 4, 4, ".tmp") == 0) ||
            name.back() == '~';
        entry = leftover ? content.erase(entry) : std::next(entry);
    }
    return content;
}

Files Set(const std::string& header, const std::vector<std::string>& urls, const Files& bulk) {
    Files files = bulk;
    files[header] = HeaderText(urls);
    return files;
}

const Files kSource = Set("data.qrv", {"data.qrx", "sub/data_1.qrx"},
                          {{"data.qrx", "first bulk file"},
                           {"sub", "<dir>"},
                           {"sub/data_1.qrx", "second bulk file"},
                           {"other", "<dir>"}});

// The source and a set of the target's names with other content, in `folder` ("" or "other/").
Files WithTargetSet(const std::string& folder) {
    Files files = kSource;
    files[folder + "new.qrv"] = HeaderText({"new.qrx", "new_1.qrx"});
    files[folder + "new.qrx"] = "old first";
    files[folder + "new_1.qrx"] = "old second";
    return files;
}

class SetJournalTest : public FileSetTest {
  protected:
    std::u16string W(const std::string& relative) const { return dir.Wide(relative); }

    // Runs `change` with the disk frozen at every change in turn, then `replay` (the next
    // operation), and expects `before` or `after` exactly, both seen.
    void CrashEverywhere(const Files& before, const std::function<void()>& change,
                         const std::function<void(std::uint32_t)>& replay) {
        oq::testing::FolderLay(dir.Path(), before);
        change();
        const Files after = Content();
        ASSERT_NE(after, before);
        int back = 0;
        int forward = 0;
        for (std::uint32_t k = 1;; ++k) {
            SCOPED_TRACE("crash at change " + std::to_string(k));
            oq::host::testing::MakeWritable(dir.Path());
            oq::testing::FolderLay(dir.Path(), before);
            oq::platform::fault::FreezeAtChange(k);
            bool done = true;
            try {
                change();
            } catch (const DataCache::ToIntMsgVq&) {
                done = false;
            }
            const bool crashed = oq::platform::fault::Frozen();
            oq::platform::fault::FileReset();
            if (!crashed) {
                EXPECT_TRUE(done);
                EXPECT_GT(k, 4U);
                break;
            }
            ASSERT_LT(k, 200U);
            replay(k);
            const Files content = WithoutLeftovers(Content());
            if (content == before) {
                ++back;
            } else if (content == after) {
                ++forward;
            } else {
                oq::testing::ExpectContent(content, after);
                return;
            }
        }
        EXPECT_GT(back, 2);
        EXPECT_GT(forward, 0);
    }
};

TEST_F(SetJournalTest, ACopyOverAnExistingSetCutAtEveryChangeIsUndoneOrFinished) {
    CrashEverywhere(
        WithTargetSet("other/"), [&] { files->Copy(P("data.qrv"), P("other/new.qrv")); },
        [&](std::uint32_t) {
            oq::rgo::Vector<oq::rgo::String> list;
            files->FileListGet(P("other/new.qrv"), list);
        });
}

// Into another folder and within one, replayed from either header first (the other one's
// operation then only finds a lone copy of a journal whose last delete was cut, if any).
TEST_F(SetJournalTest, ARenameOverAnExistingSetCutAtEveryChangeIsUndoneOrFinished) {
    for (const std::string folder : {"other/", ""}) {
        SCOPED_TRACE(folder);
        const std::string target = folder + "new.qrv";
        CrashEverywhere(
            WithTargetSet(folder), [&] { files->Rename(P("data.qrv"), P(target)); },
            [&](std::uint32_t k) {
                const std::string first = k % 2 == 0 ? "data.qrv" : target;
                const std::string second = k % 2 == 0 ? target : "data.qrv";
                JournalReplay(W(first));
                JournalReplay(W(second));
            });
        if (HasFatalFailure()) return;
    }
}

// A journal of one move of "m.qrx" to "moved.qrx", the move made: a replay puts it back.
class JournalFile : public SetJournalTest {
  protected:
    void SetUp() override {
        Write("h.qrv", HeaderText({"m.qrx"}));
        Write("m.qrx", "member");
    }
    std::string JournalName() const { return ".h.qrv.journal"; }
    void WriteOneMove(const std::string& to) {
        SetJournal journal(W("h.qrv"));
        journal.Moved(W("m.qrx"), W(to));
        ASSERT_TRUE(journal.Write());
        std::filesystem::create_directories(Fs(to).parent_path());
        std::filesystem::rename(Fs("m.qrx"), Fs(to));
    }
};

TEST_F(JournalFile, IsFollowedBackWhileTheHeaderIsTheOldOne) {
    WriteOneMove("moved.qrx");
    EXPECT_EQ(JournalPathFor(W("h.qrv")), W(JournalName()));
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Back);
    EXPECT_EQ(Content(), (Files{{"h.qrv", HeaderText({"m.qrx"})}, {"m.qrx", "member"}}));
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::None);
    // A move back that fails keeps the journal for the next replay.
    WriteOneMove("moved.qrx");
    oq::platform::fault::MoveFailNth(1);
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Back);
    oq::platform::fault::FileReset();
    EXPECT_TRUE(std::filesystem::exists(Fs("moved.qrx")));
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Back);
    EXPECT_EQ(Content(), (Files{{"h.qrv", HeaderText({"m.qrx"})}, {"m.qrx", "member"}}));
    // Written under another spelling of the folder: the same journal.
    {
        SetJournal journal(W("./h.qrv"));
        journal.Moved(W("m.qrx"), W("./moved.qrx"));
        ASSERT_TRUE(journal.Write());
    }
    std::filesystem::rename(Fs("m.qrx"), Fs("moved.qrx"));
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Back);
    EXPECT_EQ(Content(), (Files{{"h.qrv", HeaderText({"m.qrx"})}, {"m.qrx", "member"}}));
}

TEST_F(JournalFile, ThatIsTornOrAlteredIsDeletedUnfollowed) {
    WriteOneMove("moved.qrx");
    const std::string whole = dir.Read(JournalName());
    const Files moved = {{"h.qrv", HeaderText({"m.qrx"})}, {"moved.qrx", "member"}};
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases = {{"empty", ""},
                               {"magic only", whole.substr(0, 8)},
                               {"cut before the checksum", whole.substr(0, whole.size() - 8)},
                               {"cut in the checksum", whole.substr(0, whole.size() - 3)},
                               {"one byte more", whole + "x"}};
    for (const std::size_t at : {std::size_t{9}, whole.size() / 2, whole.size() - 1}) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        cases.push_back({"a flipped byte", flipped});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(JournalName(), c.bytes);
        EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Discarded);
        EXPECT_EQ(Content(), moved);
    }
}

TEST_F(JournalFile, ThatLeadsOutOfTheFolderOrIsAnotherHeadersIsDeletedUnfollowed) {
    // A journal beside a header in "set" whose move went to the folder above.
    Write("set/h.qrv", HeaderText({"m.qrx"}));
    Write("set/m.qrx", "member");
    for (const std::string& outside : {std::string("outside.qrx"), std::string("o/outside.qrx")}) {
        SCOPED_TRACE(outside);
        {
            SetJournal journal(W("set/h.qrv"));
            journal.Moved(W("set/m.qrx"), W(outside));
            ASSERT_TRUE(journal.Write());
        }
        std::filesystem::create_directories(Fs(outside).parent_path());
        std::filesystem::rename(Fs("set/m.qrx"), Fs(outside));
        EXPECT_EQ(JournalReplay(W("set/h.qrv")), ReplayOutcome::Discarded);
        EXPECT_TRUE(std::filesystem::exists(Fs(outside)));
        EXPECT_FALSE(std::filesystem::exists(Fs("set/m.qrx")));
        std::filesystem::rename(Fs(outside), Fs("set/m.qrx"));
    }
    // The same moves spelt to climb out through "sub/..".
    {
        {
            SetJournal journal(W("set/h.qrv"));
            journal.Moved(W("set/m.qrx"), W("set/sub/../../outside.qrx"));
            ASSERT_TRUE(journal.Write());
        }
        std::filesystem::rename(Fs("set/m.qrx"), Fs("outside.qrx"));
        EXPECT_EQ(JournalReplay(W("set/h.qrv")), ReplayOutcome::Discarded);
        EXPECT_TRUE(std::filesystem::exists(Fs("outside.qrx")));
        std::filesystem::rename(Fs("outside.qrx"), Fs("set/m.qrx"));
    }
    // Another header's journal under this header's name.
    WriteOneMove("moved.qrx");
    std::filesystem::copy_file(Fs(JournalName()), Fs("set/.h.qrv.journal"));
    EXPECT_EQ(JournalReplay(W("set/h.qrv")), ReplayOutcome::Discarded);
    EXPECT_FALSE(std::filesystem::exists(Fs("set/.h.qrv.journal")));
    EXPECT_TRUE(std::filesystem::exists(Fs("moved.qrx")));
    // A rename's journal naming a second header is followed only with its twin beside it.
    {
        SetJournal journal(W("set/h.qrv"));
        journal.AlsoBeside(W("h.qrv"));
        journal.Moved(W("moved.qrx"), W("set/moved.qrx"));
        ASSERT_TRUE(journal.Write());
    }
    std::filesystem::rename(Fs("moved.qrx"), Fs("set/moved.qrx"));
    std::filesystem::remove(Fs(JournalName()));
    EXPECT_EQ(JournalReplay(W("set/h.qrv")), ReplayOutcome::Discarded);
    EXPECT_TRUE(std::filesystem::exists(Fs("set/moved.qrx")));
}

// Once the header was replaced the moves stand and the asides go; while the operation that
// wrote the journal still holds it, nothing is touched.
TEST_F(JournalFile, IsFollowedForwardOnceTheHeaderIsReplaced) {
    Write("new.qrx", "packed");
    auto journal = std::make_unique<SetJournal>(W("h.qrv"));
    journal->Made(W("new.qrx"));
    journal->Aside(W("m.qrx"), W(".m.qrx.0123456789abcdef.tmp"));
    journal->Moved(W("new.qrx"), W("m.qrx"));
    ASSERT_TRUE(journal->Write());
    std::filesystem::rename(Fs("m.qrx"), Fs(".m.qrx.0123456789abcdef.tmp"));
    std::filesystem::rename(Fs("new.qrx"), Fs("m.qrx"));
    Write("h.qrv~", HeaderText({"m.qrx", "x"}));
    std::filesystem::rename(Fs("h.qrv~"), Fs("h.qrv"));
    const Files live = Content();
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::None);
    EXPECT_EQ(Content(), live);
    journal.reset();  // as a crash lets go of it
    EXPECT_EQ(JournalReplay(W("h.qrv")), ReplayOutcome::Forward);
    EXPECT_EQ(Content(), (Files{{"h.qrv", HeaderText({"m.qrx", "x"})}, {"m.qrx", "packed"}}));
}

}  // namespace
