// Fault sweeps of growth, shrink, delete, new channels and compaction: every allocation and every
// file call fails in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bulk/member_file.h"
#include "bulk/tests/bulk_test_util.h"

namespace oq::util::file::bin::testing {
namespace {

using T = FileImpTesting;
using Content = std::map<std::string, std::string>;

// Entry k of a case's list covers [byteOffset, byteOffset + 4 x count) and holds 100 k, 100 k + 1
// and so on.
struct Laid {
    std::uint64_t byteOffset;
    int count;
};

// A member file "m.bin" of i32 channels (value i of channel c is 100 c + i), opened with
// growth factor 2.0 and a crafted free list.
struct Case {
    const char* name;
    std::uint64_t size;
    std::vector<Laid> channels;
    // Ranges as (offset, size) in bytes, planted by OpenCase after the channels are open. A first
    // entry of size 0 stands for an empty list.
    Blocks free;
    // The operation on the open file and its channels.
    std::function<void(FileImp&, std::vector<IChannel*>&)> op;
    // The operated channel, and the values of it a failed write may have changed [from, to).
    int operated = -1;
    // Counted in values, not bytes. With operated at -1 the pair is unused and every opened
    // channel must keep its values after a failed run, as in the delete and create cases.
    std::uint64_t changedFrom = 0;
    std::uint64_t changedTo = 0;
};

// A copy of what the open file reports, held by value so that it can be compared after the file is
// closed and laid again. Index k is the same channel in records and values, deleted ones included.
struct State {
    std::vector<ChannelInfo> records;
    std::vector<std::vector<std::int32_t>> values;
    Blocks free;
};

class MemberFileSweep : public BulkTest {
  protected:
    Content Before(const Case& c) const {
        // Gaps carry 0x5A rather than zero, so a stray write or a zeroed range between channels
        // shows up when whole files are compared.
        std::string file(c.size, '\x5A');
        for (std::size_t k = 0; k < c.channels.size(); ++k) {
            for (int i = 0; i < c.channels[k].count; ++i) {
                const std::int32_t v = static_cast<std::int32_t>(100 * k + i);
                std::memcpy(file.data() + c.channels[k].byteOffset + 4 * i, &v, 4);
            }
        }
        return {{"m.bin", file}};
    }
    // f is overwritten here without a release, so a file still open must go through Close first.
    void OpenCase(const Case& c) {
        f = FileImp::Create(Path("m.bin"), 1, 1, false);
        const double factor = 2.0;
        const std::uint8_t off = 0;
        f->GrowthSet(&factor, &off);
        channels.clear();
        for (const Laid& l : c.channels) {
            channels.push_back(f->ChannelOpen(Record("m.bin", type::kI32, l.count, l.byteOffset)));
        }
        T::FreeSet(*f, c.free);
    }
    State StateGet() {
        State s;
        for (IChannel* ch : channels) {
            s.records.push_back(*ch->InfoGet());
            s.values.push_back(ch->DeletedGet() ? std::vector<std::int32_t>{}
                                                : Read<std::int32_t>(ch, type::kI32));
        }
        s.free = T::Free(*f);
        return s;
    }
    // A second call does nothing, so setups and checks can both close. Values and records have to
    // be taken before it, file bytes are compared after it.
    void Close() {
        if (f != nullptr) f->Release();
        f = nullptr;
    }
    // No free or held-back range overlaps a live channel's room.
    void ExpectNoListedRoomInUse() {
        Blocks listed = T::Free(*f);
        for (const UnusedBlock& b : T::Held(*f)) listed.push_back(b);
        for (IChannel* ch : channels) {
            if (ch->DeletedGet()) continue;
            const ChannelInfo& r = *ch->InfoGet();
            const std::uint64_t from = r.byteOffset;
            // reserved counts values and the channels checked here are i32, hence the factor 4: 10
            // reserved at offset 40 give [40,80).
            const std::uint64_t to = r.byteOffset + r.reserved * 4;
            for (const UnusedBlock& b : listed) {
                // Both ranges are half open, so a free range that starts at 80 may touch a channel
                // that ends at 80. A channel without room, from == to, occupies nothing and passes
                // anywhere.
                EXPECT_TRUE(b.offset + b.size <= from || b.offset >= to || from == to)
                    << "range (" << b.offset << "," << b.size << ") in use by [" << from << ","
                    << to << ")";
            }
        }
    }
    // Maps the two expected failures, a file-layer error and a failed allocation, to false.
    // Another exception type escapes and fails the test instead of passing as a swept fault.
    static bool Runs(const std::function<void()>& action) {
        try {
            action();
            return true;
        } catch (const Exception&) {
        } catch (const std::bad_alloc&) {
        }
        return false;
    }

    FileImp* f = nullptr;
    std::vector<IChannel*> channels;
};

std::vector<Case> Cases() {
    const auto grow = [](std::uint64_t n) {
        return [n](FileImp&, std::vector<IChannel*>& c) { c[0]->SizeSet(&n); };
    };
    // With factor 2.0 a channel of 10 values asks for 20, so the first row takes 40 bytes of
    // (40,80) and the third moves channel 0 to [80,160). A growth from 10 to 12 exempts just the
    // new values [10,12); the shrink row exempts 4 to 9, the values being cut off.
    return {
        {"in place", 200, {{0, 10}}, {{40, 80}}, grow(12), 0, 10, 12},
        {"at the end", 40, {{0, 10}}, {}, grow(12), 0, 10, 12},
        {"into a free range",
         240,
         {{0, 10}, {40, 10}, {200, 10}},
         {{80, 120}},
         grow(11),
         0,
         10,
         11},
        {"to the end", 80, {{0, 10}, {40, 10}}, {}, grow(11), 0, 10, 11},
        {"write past the end",
         80,
         {{0, 10}, {40, 10}},
         {},
         [](FileImp&, std::vector<IChannel*>& c) {
             const std::vector<std::int32_t> v{-1, -2, -3};
             // Starting at 9 overwrites the last old value and adds two, so the channel grows to
             // 12 inside a write and [9,12) is exempt after a failure.
             const std::uint64_t start = 9;
             const std::uint64_t n = 3;
             c[0]->ValuesWrite(type::kI32, &start, &n, v.data());
         },
         0,
         9,
         12},
        {"shrink", 80, {{0, 10}, {40, 10}}, {}, grow(4), 0, 4, 10},
        {"delete",
         80,
         {{0, 10}, {40, 10}},
         {},
         [](FileImp&, std::vector<IChannel*>& c) { c[1]->Delete(); }},
        {"create",
         80,
         {{0, 10}, {40, 10}},
         {{0, 0}},
         [](FileImp& file, std::vector<IChannel*>&) {
             const std::vector<std::int32_t> v{7, 8, 9};
             const std::uint64_t n = 3;
             file.ChannelCreate(type::kI32, &n, v.data(), 0);
         }},
    };
}

TEST_F(MemberFileSweep, GrowthShrinkDeleteAndCreate) {
    for (Case c : Cases()) {
        if (!c.free.empty() && c.free[0].size == 0) c.free.clear();
        SCOPED_TRACE(c.name);
        const Content before = Before(c);
        // The clean result.
        oq::testing::FolderLay(dir.Path(), before);
        OpenCase(c);
        const State old = StateGet();
        c.op(*f, channels);
        const State clean = StateGet();
        const std::uint32_t cleanLive = T::LiveCount(*f);
        Close();
        const Content after = oq::testing::FolderContent(dir.Path());
        // Sweep gets the setup, the operation, the check after a failed run and the check after a
        // completed one. The operation reports through its return value which of the two applies.
        oq::testing::Sweep(
            oq::testing::AllSeams(), 4,
            [&] {
                Close();
                oq::testing::FolderLay(dir.Path(), before);
                OpenCase(c);
            },
            [&] { return Runs([&] { c.op(*f, channels); }); },
            [&] {
                const State now = StateGet();
                for (std::size_t k = 0; k < channels.size(); ++k) {
                    if (static_cast<int>(k) != c.operated) {
                        EXPECT_EQ(now.values[k], old.values[k]) << "channel " << k;
                        continue;
                    }
                    for (std::uint64_t i = 0; i < old.values[k].size(); ++i) {
                        // For the shrink, values 0 to 3 must survive and 4 to 9 are passed over;
                        // indices beyond the present size are passed over too.
                        if (i >= c.changedFrom && i < c.changedTo) continue;
                        if (i < now.values[k].size()) {
                            EXPECT_EQ(now.values[k][i], old.values[k][i]);
                        }
                    }
                }
                // A failed delete leaves its channel live and a failed create leaves no extra one,
                // so the count equals the number of channels opened.
                EXPECT_EQ(T::LiveCount(*f), old.records.size() + 0u);
                ExpectNoListedRoomInUse();
                Close();
                EXPECT_EQ(oq::testing::FolderContent(dir.Path()).size(), 1u);
            },
            [&] {
                const State now = StateGet();
                EXPECT_EQ(now.values, clean.values);
                EXPECT_EQ(T::LiveCount(*f), cleanLive);
                Close();
                oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), after);
            });
        Close();
    }
}

class CompactionTest : public MemberFileSweep {
  protected:
    // A [0,12) and C [40,52) live, B [12,40) deleted before: a file worth packing.
    Case Packable() const { return {"packable", 60, {{0, 3}, {12, 7}, {40, 3}}, {}, nullptr}; }
    // Of 60 bytes only 24 stay in use after the delete: B's 28 and the 8 behind C are waste, which
    // is 60 percent. Packing moves C from 40 to 12 and cuts the file to 24.
    void OpenPackable() {
        OpenCase(Packable());
        // The delete leaves the bytes of the file alone, so the content laid before still serves
        // as the yardstick for a compaction that fails.
        channels[1]->Delete();
    }
};

TEST_F(CompactionTest, ThresholdAndPackedLayout) {
    const Content before = Before(Packable());
    oq::testing::FolderLay(dir.Path(), before);
    std::filesystem::permissions(dir.Path() / "m.bin", std::filesystem::perms(0640));
    // Read back instead of assuming 0640, since a platform may keep only part of the permission
    // bits.
    const std::filesystem::perms mode = std::filesystem::status(dir.Path() / "m.bin").permissions();
    OpenPackable();
    // 60 percent waste is below the threshold of 99, so nothing moves; with 0 the same waste is
    // enough.
    f->Compact(99);
    EXPECT_EQ(channels[0]->InfoGet()->byteOffset, 0u);
    EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 40u);
    f->Compact(0);
    EXPECT_EQ(channels[0]->InfoGet()->byteOffset, 0u);
    EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 12u);
    EXPECT_EQ(channels[2]->InfoGet()->reserved, 3u);
    EXPECT_EQ(f->SizeGet(), 24u);
    EXPECT_TRUE(T::Free(*f).empty());
    EXPECT_TRUE(T::Held(*f).empty());
    EXPECT_EQ(Read<std::int32_t>(channels[2], type::kI32),
              (std::vector<std::int32_t>{200, 201, 202}));
    // Room freed since is reused once committed; a new channel goes to the packed end.
    f->FreedRangesCommit();
    const std::uint64_t one = 1;
    const std::int32_t v = 9;
    // Had B's old range [12,40) outlived the packing, the commit would offer it again and this
    // value would land at 12, on top of C.
    EXPECT_EQ(f->ChannelCreate(type::kI32, &one, &v, 0)->InfoGet()->byteOffset, 24u);
    Close();
    const std::string packed = dir.Read("m.bin");
    EXPECT_EQ(packed.substr(0, 12), before.at("m.bin").substr(0, 12));
    EXPECT_EQ(packed.substr(12, 12), before.at("m.bin").substr(40, 12));
    EXPECT_EQ(std::filesystem::status(dir.Path() / "m.bin").permissions(), mode);
    EXPECT_EQ(oq::testing::FolderContent(dir.Path()).size(), 1u);
}

TEST_F(CompactionTest, RelocateInPlacePacksDownAndForgetsTheOldLayout) {
    oq::testing::FolderLay(dir.Path(), Before(Packable()));
    OpenPackable();
    // Takes no threshold and reaches the same layout as Compact(0). Both range lists must end up
    // empty so that no offset of the old layout can be handed out again.
    f->ChannelRelocate();
    EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 12u);
    EXPECT_EQ(f->SizeGet(), 24u);
    EXPECT_TRUE(T::Free(*f).empty());
    EXPECT_TRUE(T::Held(*f).empty());
    EXPECT_EQ(Read<std::int32_t>(channels[2], type::kI32),
              (std::vector<std::int32_t>{200, 201, 202}));
    const std::uint64_t one = 1;
    const std::int32_t v = 9;
    EXPECT_EQ(f->ChannelCreate(type::kI32, &one, &v, 0)->InfoGet()->byteOffset, 24u);
    Close();
}

TEST_F(CompactionTest, RefusalsLeaveTheFolderAsItWas) {
    // A block-mode channel in a writable file.
    const Content before = Before(Packable());
    oq::testing::FolderLay(dir.Path(), before);
    OpenPackable();
    // Two values at 52 fill the tail [52,60) behind C, so an overlap cannot be the cause of the
    // refusal; the block fields set below are.
    ChannelInfo r = Record("m.bin", type::kI32, 2, 52);
    r.blockSize = 2;
    r.valuesPerScan = 1;
    f->ChannelOpen(r);
    ExpectRaised([&] { f->Compact(0); }, code::kWriteProtected,
                 u"Write access is not implemented for block mode channels!");
    Close();
    oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before);
    // A channel past the end: the copy stops at a short read.
    const Content short90 = {{"m.bin", std::string(90, '\1')}};
    oq::testing::FolderLay(dir.Path(), short90);
    f = FileImp::Create(Path("m.bin"), 1, 1, false);
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    // Claims [60,100) in a file of 90 bytes, so only 30 of its 40 bytes can be read.
    IChannel* b = f->ChannelOpen(Record("m.bin", type::kI32, 10, 60));
    ExpectRaised([&] { f->Compact(0); }, code::kReadFailed, u"Not enough bytes read from file!");
    // Both records keep their old offsets: they may change only once the whole copy has succeeded.
    EXPECT_EQ(a->InfoGet()->byteOffset, 0u);
    EXPECT_EQ(b->InfoGet()->byteOffset, 60u);
    Close();
    oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), short90);
}

TEST_F(CompactionTest, PlantedLinkAtTheTildeNameIsRemovedNotFollowed) {
    const Content before = Before(Packable());
    oq::testing::FolderLay(dir.Path(), before);
    dir.Write("victim", "keep me");
    std::error_code error;
    std::filesystem::create_symlink(dir.Path() / "victim", dir.Path() / "~m.bin", error);
    if (error) GTEST_SKIP() << "no symbolic links here";
    OpenPackable();
    f->Compact(0);
    EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 12u);
    Close();
    EXPECT_EQ(dir.Read("victim"), "keep me");
    // symlink_status looks at the link itself; following it would test victim, which does exist.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / "~m.bin")));
}

TEST_F(CompactionTest, FaultSweepLeavesTheFolderOrThePackedResult) {
    const Content before = Before(Packable());
    oq::testing::FolderLay(dir.Path(), before);
    OpenPackable();
    const State old = StateGet();
    f->Compact(0);
    const State packed = StateGet();
    Close();
    const Content after = oq::testing::FolderContent(dir.Path());
    const auto setup = [&] {
        Close();
        oq::testing::FolderLay(dir.Path(), before);
        OpenPackable();
    };
    oq::testing::Sweep(
        oq::testing::AllSeams(), 1, setup, [&] { return Runs([&] { f->Compact(0); }); },
        [&] {
            const State now = StateGet();
            EXPECT_EQ(now.values, old.values);
            EXPECT_EQ(now.free, old.free);
            for (std::size_t k = 0; k < channels.size(); ++k) {
                EXPECT_EQ(now.records[k].byteOffset, old.records[k].byteOffset);
            }
            Close();
            oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before);
        },
        [&] {
            EXPECT_EQ(StateGet().values, packed.values);
            Close();
            oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), after);
        });
}

// Saves one after another: each round's split leaves nothing behind for the next.
TEST_F(CompactionTest, RepeatedSplitsKeepNothingFromTheRoundBefore) {
    oq::testing::FolderLay(dir.Path(), Before(Packable()));
    OpenPackable();
    f->CompactPrepare(0);
    f->CompactTakeOver();
    f->CompactDrop();
    // A's room [0,12) now lies in front of C. The second round has C at 0 until the undo puts it
    // back to 12; the third starts from there and leaves C at 0.
    channels[0]->Delete();
    f->CompactPrepare(0);
    f->CompactTakeOver();
    f->CompactUndo();
    f->CompactPrepare(0);
    f->CompactTakeOver();
    f->CompactDrop();
    EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 0u);
    EXPECT_EQ(Read<std::int32_t>(channels[2], type::kI32),
              (std::vector<std::int32_t>{200, 201, 202}));
    Close();
    EXPECT_EQ(oq::testing::FolderContent(dir.Path()).size(), 1u);
}

// The header save's split on one member: prepare -> take over -> undo, and -> drop.
TEST_F(CompactionTest, SplitSweepUndoRestoresAndDropKeepsThePackedFile) {
    const Content before = Before(Packable());
    oq::testing::FolderLay(dir.Path(), before);
    OpenPackable();
    const State old = StateGet();
    // Prepare and take over make the packed file current while the old one is still kept aside;
    // drop then gives the old one up, undo brings it back.
    f->CompactPrepare(0);
    f->CompactTakeOver();
    const State packed = StateGet();
    f->CompactDrop();
    Close();
    const Content after = oq::testing::FolderContent(dir.Path());
    EXPECT_EQ(after.size(), 1u);
    const auto setup = [&] {
        Close();
        oq::testing::FolderLay(dir.Path(), before);
        OpenPackable();
    };
    // Through undo: the folder as before after any fault in prepare or take over.
    bool undone = true;
    const auto check = [&] {
        if (!undone) {
            // The move back failed: the packed file and records stay; the old file is aside.
            EXPECT_EQ(StateGet().values, packed.values);
            EXPECT_EQ(channels[2]->InfoGet()->byteOffset, 12u);
            Close();
            const Content now = oq::testing::FolderContent(dir.Path());
            // The old file must not be lost when it cannot be moved back: it stays under another
            // name with its bytes unchanged, next to the packed m.bin.
            EXPECT_EQ(now.size(), 2u);
            EXPECT_EQ(now.at("m.bin"), after.at("m.bin"));
            for (const auto& [name, bytes] : now) {
                if (name != "m.bin") {
                    EXPECT_EQ(bytes, before.at("m.bin"));
                }
            }
            return;
        }
        const State now = StateGet();
        EXPECT_EQ(now.values, old.values);
        for (std::size_t k = 0; k < channels.size(); ++k) {
            EXPECT_EQ(now.records[k].byteOffset, old.records[k].byteOffset);
            EXPECT_EQ(now.records[k].reserved, old.records[k].reserved);
        }
        EXPECT_EQ(now.free, old.free);
        Close();
        oq::testing::ExpectContent(oq::testing::FolderContent(dir.Path()), before);
    };
    oq::testing::Sweep(
        oq::testing::AllSeams(), 1, setup,
        [&] {
            const bool ok = Runs([&] {
                f->CompactPrepare(0);
                f->CompactTakeOver();
            });
            // Undo runs even when prepare or take over raised, so it has to cope with a split that
            // stopped partway or before anything was moved.
            undone = Runs([&] { f->CompactUndo(); });
            return ok && undone;
        },
        check, check);
    // Through drop: exactly the packed file.
    oq::testing::Sweep(
        oq::testing::AllSeams(), 1, setup,
        [&] {
            const bool ok = Runs([&] {
                f->CompactPrepare(0);
                f->CompactTakeOver();
            });
            if (!ok) Runs([&] { f->CompactUndo(); });
            // Called outside Runs: an error raised by drop would escape the operation, so a fault
            // inside it has to be absorbed there.
            if (ok) f->CompactDrop();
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
