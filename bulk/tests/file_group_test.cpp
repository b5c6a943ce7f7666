/*
 * Checks how a group of bulk member files around one header file names, shares, refuses and
 * compacts its members. The first fixture opens the group on meas.qrv in a test folder, and its
 * tests look at member names, the member count and the errors raised. The second lays two member
 * files with a hole in each and drives compaction, either in one call or as prepare, take over,
 * then drop or undo. Its sweeps make file calls and allocations fail in turn, then compare channel
 * offsets, values and folder content with the state before or after the compaction.
 */
#include "bulk/file_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bulk/tests/bulk_test_util.h"

namespace oq::util::file::bin::testing {
namespace {

using G = FileGroupImpTesting;
using rgo::osdep::PathStyle;

// Reads the path from the channel's own record, so the tests see the name the group really gave
// the member.
std::u16string Name(IChannel* c) {
    return Text(c->InfoGet()->fileName);
}

// Each group is opened on meas.qrv in the test folder, and the callers wrap it in Held or release
// it themselves.
class FileGroupTest : public BulkTest {
  protected:
    FileGroupImp* Group(bool readOnly = false) {
        const std::uint8_t flag = readOnly ? 1 : 0;
        return FileGroupImp::Create(Path("meas.qrv"), 1, &flag);
    }
    IChannel* New(FileGroupImp& g, std::uint32_t type) { return g.ChannelNew(type, 0); }
};

// The naming rules on the Windows-style path of the header C:\d\meas.qrv and on a real folder.
TEST_F(FileGroupTest, MemberNamesPerTypeTemplateAndUniqueNumber) {
    Held<FileGroupImp> w(G::Make(u"C:\\d\\meas.qrv", PathStyle::Windows));
    EXPECT_EQ(Text(G::NameBuild(*w, 3)), u"C:\\d\\meas.b04");
    EXPECT_EQ(Text(G::NameBuild(*w, 5)), u"C:\\d\\meas.b04");
    EXPECT_EQ(Text(G::NameBuild(*w, 17)), u"C:\\d\\meas.u01");
    // The template replaces the ending of every type without a name of its own: type 13 now gives
    // meas.qrx.
    w->FileNameTemplateSet(u".qrx");
    EXPECT_EQ(Text(G::NameBuild(*w, 13)), u"C:\\d\\meas.qrx");
    // A name set for one type wins over the template. Type 3 becomes meas_int.dat while type 6
    // still follows the template to meas.qrx.
    w->FileNameForTypeSet(3, u"_int.dat");
    EXPECT_EQ(Text(G::NameBuild(*w, 3)), u"C:\\d\\meas_int.dat");
    EXPECT_EQ(Text(G::NameBuild(*w, 6)), u"C:\\d\\meas.qrx");

    // Types 3 and 5 build the same name, so their two channels share meas.b04, and with meas.u01
    // the three channels make two members.
    Held<FileGroupImp> g(Group());
    EXPECT_EQ(Name(New(*g, 3)), Text(Path("meas.b04")));
    EXPECT_EQ(Name(New(*g, 5)), Text(Path("meas.b04")));
    EXPECT_EQ(Name(New(*g, 17)), Text(Path("meas.u01")));
    EXPECT_EQ(g->MemberCount(), 2u);
    // The first group is let go before a second one opens on the same header.
    g.Reset();
    g.file = Group();
    // With the number in the template each new channel gets its own file, even for the same type:
    // 000 first, then 001.
    g->FileNameTemplateSet(u"_|UniqueNr|.qrx");
    EXPECT_EQ(Name(New(*g, 3)), Text(Path("meas_000.qrx")));
    EXPECT_EQ(Name(New(*g, 3)), Text(Path("meas_001.qrx")));
}

// Members 002 and 001 are already open, so the next new file takes 000; the number is not simply
// the highest one plus one.
TEST_F(FileGroupTest, UniqueNumberWalksDownPastOpenMembers) {
    dir.Write("meas_002.qrx", std::string(4, '\0'));
    dir.Write("meas_001.qrx", std::string(4, '\0'));
    Held<FileGroupImp> g(Group());
    g->FileNameTemplateSet(u"_|UniqueNr|.qrx");
    g->ChannelOpen(Record("meas_002.qrx", type::kI32, 1, 0));
    g->ChannelOpen(Record("meas_001.qrx", type::kI32, 1, 0));
    EXPECT_EQ(Name(New(*g, 3)), Text(Path("meas_000.qrx")));
}

// Only the lower-case file is written, and both records fit its 8 bytes, at offsets 0 and 4. The
// second spelling has to be matched to the open member, or the count would be 2.
TEST_F(FileGroupTest, RecordsDifferingInCaseShareOneMember) {
    dir.Write("meas.b04", std::string(8, '\0'));
    Held<FileGroupImp> g(Group());
    g->ChannelOpen(Record("meas.b04", type::kI32, 1, 0));
    ChannelInfo r = Record("meas.b04", type::kI32, 1, 4);
    r.fileName = Path("MEAS.b04");
    g->ChannelOpen(r);
    EXPECT_EQ(g->MemberCount(), 1u);
}

// A refused create or open must leave neither a file on disk nor a member in the list.
TEST_F(FileGroupTest, RefusalsLeaveNoFile) {
    Held<FileGroupImp> ro(Group(true));
    ExpectRaised([&] { New(*ro, 3); }, code::kWriteProtected,
                 u"Tried to write to write protected file!");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "meas.b04"));
    Held<FileGroupImp> g(Group());
    ExpectRaised([&] { New(*g, 7); }, code::kTypeNotHandled, u"Data type unknown at this method!");
    try {
        g->ChannelOpen(Record("missing.b04", type::kI32, 1, 0));
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), code::kOpenFailed);
        // A result of 0 from rfind with start 0 means that the message begins with this text; the
        // rest of it is not compared.
        EXPECT_EQ(Text(e.Message()).rfind(u"Unable to open \"", 0), 0u);
    }
    EXPECT_EQ(g->MemberCount(), 0u);
}

TEST_F(FileGroupTest, TheHeaderIsNeverAMember) {
    dir.Write("meas.qrv", "<header/>");
    Held<FileGroupImp> g(Group());
    // With this ending the built name is meas.qrv, the header itself, so a new channel would write
    // into the header if the group did not refuse.
    g->FileNameTemplateSet(u".qrv");
    const std::u16string message = u"Unable to open \"" + Text(Path("meas.qrv")) +
                                   u"\" as a bulk file: it is the header file!";
    ExpectRaised([&] { New(*g, 3); }, code::kOpenFailed, message);
    // The comparison with the header ignores case, while the message keeps the spelling of the
    // record.
    ExpectRaised([&] { g->ChannelOpen(Record("MEAS.qrv", type::kI32, 1, 0)); }, code::kOpenFailed,
                 u"Unable to open \"" + Text(Path("MEAS.qrv")) +
                     u"\" as a bulk file: it is the header file!");
    EXPECT_EQ(dir.Read("meas.qrv"), "<header/>");
}

TEST_F(FileGroupTest, PercentGrowthAndKinds) {
    Held<FileGroupImp> g(Group());
    // A group without members reports 0 percent, so the empty total needs no special care from
    // callers.
    EXPECT_EQ(g->UnusedPercentGet(), 0);
    dir.Write("a.bin", std::string(100, '\0'));
    dir.Write("b.bin", std::string(100, '\0'));
    g->ChannelOpen(Record("a.bin", type::kI8, 90, 0));
    g->ChannelOpen(Record("b.bin", type::kI8, 85, 0));
    // The channels use 175 of 200 bytes, which leaves 25 unused, or 12.5 percent; the fraction is
    // dropped.
    EXPECT_EQ(g->UnusedPercentGet(), 12);
    const double half = 0.5;
    const std::uint8_t on = 1;
    g->GrowthSet(&half, &on);
    // The group gives back the 0.5 it was handed, while its member reports 1.0, so the two getters
    // need not agree.
    EXPECT_EQ(g->GrowthFactorGet(), 0.5);
    EXPECT_GE(g->MemberAt(0)->GrowthFactorGet(), 0.8 * 1.0 - 1e-9);
    EXPECT_EQ(g->MemberAt(0)->GrowthFactorGet(), 1.0);
    const std::uint8_t no = 0;
    // Kind 0 makes a group and kind 1 a single file. Both come back as IFile and are given up with
    // Release, as no Held wraps them here.
    IFile* kind0 = FileCreate(0, Path("x.qrv"), 1, 0, &no);
    EXPECT_NE(dynamic_cast<FileGroupImp*>(kind0), nullptr);
    kind0->Release();
    IFile* kind1 = FileCreate(1, Path("x.bin"), 1, 0, &no);
    EXPECT_NE(dynamic_cast<FileImp*>(kind1), nullptr);
    kind1->Release();
    ExpectRaised([&] { FileCreate(2, Path("y.bin"), 1, 0, &no); }, code::kUnknownFileKind,
                 u"Unknown file type");
}

}  // namespace
}  // namespace oq::util::file::bin::testing

namespace oq::util::file::bin::testing {
namespace {

using Content = std::map<std::string, std::string>;

// Two member files, a.b04 and b.b04, each with a deleted channel between two live ones.
class FileGroupCompaction : public BulkTest {
  protected:
    Content Before() const {
        std::string file(24, '\0');
        // Sets the low byte of each 4-byte value, so a little-endian read gives 1 to 6 and the
        // three channels hold {1,2}, {3,4} and {5,6}.
        for (int i = 0; i < 6; ++i) file[4 * i] = static_cast<char>(i + 1);
        return {{"a.b04", file}, {"b.b04", file}, {"meas.qrv", "<h/>"}};
    }
    // Channels are pushed in file order, three per member, and the tests' expected lists rely on
    // that order.
    void OpenGroup() {
        const std::uint8_t no = 0;
        g = FileGroupImp::Create(Path("meas.qrv"), 1, &no);
        channels.clear();
        for (const char* name : {"a.b04", "b.b04"}) {
            for (std::uint64_t at : {0u, 8u, 16u}) {
                channels.push_back(g->ChannelOpen(Record(name, type::kI32, 2, at)));
            }
            // Deletes the channel at offset 8, the middle one of the three just pushed. Its
            // pointer stays in the list, and its record then shows offset 0.
            channels[channels.size() - 2]->Delete();
        }
    }
    std::vector<std::uint64_t> Offsets() const {
        std::vector<std::uint64_t> offsets;
        for (IChannel* c : channels) offsets.push_back(c->InfoGet()->byteOffset);
        return offsets;
    }
    std::vector<std::vector<std::int32_t>> Values() {
        std::vector<std::vector<std::int32_t>> values;
        for (IChannel* c : channels) values.push_back(Read<std::int32_t>(c, type::kI32));
        return values;
    }
    // May be called twice. The channel list keeps its pointers until the next OpenGroup, so
    // Offsets and Values belong before this call.
    void Close() {
        if (g != nullptr) g->Release();
        g = nullptr;
    }
    // Turns the two failures a fault may cause into false. An exception of another type passes
    // through and is not mistaken for an expected one.
    static bool Runs(const std::function<void()>& action) {
        try {
            action();
            return true;
        } catch (const Exception&) {
        } catch (const std::bad_alloc&) {
        }
        return false;
    }
    FileGroupImp* g = nullptr;
    std::vector<IChannel*> channels;
};

TEST_F(FileGroupCompaction, AFaultInTheSecondMemberLeavesItWhole) {
    const Content before = Before();
    oq::testing::FolderLay(dir.Path(), before);
    OpenGroup();
    // The first move replaces a.b04 and the second, for b.b04, fails: compaction stops between the
    // two members.
    platform::fault::MoveFailNth(2);
    ExpectRaised([&] { g->Compact(0); }, code::kOpenFailed, u"unable to rename temp file!");
    platform::fault::FileReset();
    // The last channel of a.b04 has moved from 16 to 8, while that of b.b04 still reads from 16,
    // matching its unchanged file.
    EXPECT_EQ(Offsets(), (std::vector<std::uint64_t>{0, 0, 8, 0, 0, 16}));
    Close();
    const Content now = oq::testing::FolderContent(dir.Path());
    EXPECT_EQ(now.at("a.b04").size(), 16u);
    EXPECT_EQ(now.at("b.b04"), before.at("b.b04"));
    // Three files mean that the failed replacement left no temporary behind.
    EXPECT_EQ(now.size(), 3u);
}

TEST_F(FileGroupCompaction, SplitOverTwoMembers) {
    const Content before = Before();
    oq::testing::FolderLay(dir.Path(), before);
    OpenGroup();
    const auto oldOffsets = Offsets();
    const auto oldValues = Values();
    // A run without faults comes first; the folder it leaves is what the second sweep expects of a
    // successful compaction.
    g->CompactPrepare(0);
    g->CompactTakeOver();
    g->Flush();
    EXPECT_EQ(Offsets(), (std::vector<std::uint64_t>{0, 0, 8, 0, 0, 8}));
    EXPECT_EQ(Values(), oldValues);
    g->CompactDrop();
    g->FreedRangesCommit();
    Close();
    const Content after = oq::testing::FolderContent(dir.Path());
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("a.b04").size(), 16u);
    const auto setup = [&] {
        // The group of the previous round must let go of its files before the folder is laid
        // again.
        Close();
        oq::testing::FolderLay(dir.Path(), before);
        OpenGroup();
    };
    bool undone = true;
    oq::testing::Sweep(
        oq::testing::AllSeams(), 1, setup,
        [&] {
            const bool ok = Runs([&] {
                g->CompactPrepare(0);
                g->CompactTakeOver();
            });
            // The undo runs after success as well as after failure, so this sweep also reaches
            // faults inside the undo.
            undone = Runs([&] { g->CompactUndo(); });
            return ok && undone;
        },
        [&] {
            // When the undo itself failed, nothing about the folder is promised, and the group is
            // only closed.
            if (!undone) {
                Close();
                return;
            }
            EXPECT_EQ(Offsets(), oldOffsets);
            EXPECT_EQ(Values(), oldValues);
            Close();
            oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before);
        },
        [&] {
            EXPECT_EQ(Offsets(), oldOffsets);
            Close();
            oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before);
        });
    oq::testing::Sweep(
        oq::testing::AllSeams(), 1, setup,
        [&] {
            const bool ok = Runs([&] {
                g->CompactPrepare(0);
                g->CompactTakeOver();
            });
            // Here the undo follows only a failed prepare or take over, and a successful one is
            // made final by the drop.
            if (!ok) Runs([&] { g->CompactUndo(); });
            // Runs outside Runs, so a drop that throws leaves the action instead of counting as a
            // failed round.
            if (ok) g->CompactDrop();
            Close();
            return ok;
        },
        [&] { oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before); },
        [&] {
            // A drop whose delete of the aside file failed has still dropped it: the file stays
            // under its temporary name, which the next replacement of the member removes.
            oq::testing::ExpectContent(
                oq::testing::WithoutDeleteLeftovers(oq::testing::FolderContent(dir.Path()),
                                                    oq::testing::ReplacementTemporaryName),
                after);
        });
}

}  // namespace
}  // namespace oq::util::file::bin::testing
