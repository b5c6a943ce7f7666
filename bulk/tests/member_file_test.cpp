/*
 * Opens small hand-laid member files and drives growth, deletion, appending, scanning and the
 * refusals on them, then checks channel records, range lists, counters and file bytes. A test lays
 * the bytes, opens the file, attaches channels through records and, where it matters, plants a
 * free list after that. Room given up by a move or a delete is first held back and joins the free
 * list at FreedRangesCommit, so the order of calls decides where new data lands. File bytes are
 * read after the file object is released.
 */
#include "bulk/member_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bulk/tests/bulk_test_util.h"

namespace oq::util::file::bin::testing {
namespace {

using T = FileImpTesting;

class MemberFileTest : public BulkTest {
  protected:
    // i32 channels laid by (byteOffset, count) with value i at value i of channel c: 100 c + i.
    std::string Layout(std::uint64_t size, const std::vector<std::pair<std::uint64_t, int>>& at,
                       char fill = '\0') {
        std::string file(size, fill);
        for (std::size_t c = 0; c < at.size(); ++c) {
            for (int i = 0; i < at[c].second; ++i) {
                const std::int32_t v = static_cast<std::int32_t>(100 * c + i);
                std::memcpy(file.data() + at[c].first + 4 * i, &v, 4);
            }
        }
        return file;
    }
    static std::vector<std::int32_t> Values(int c, int n) {
        std::vector<std::int32_t> v(n);
        for (int i = 0; i < n; ++i) v[i] = 100 * c + i;
        return v;
    }
    static void Grow(IChannel* c, std::uint64_t n) { c->SizeSet(&n); }
    static void Factor(IFile& f, double factor, std::uint8_t dynamic = 0) {
        f.GrowthSet(&factor, &dynamic);
    }
};

TEST_F(MemberFileTest, GrowsIntoTheFreeRangeBehind) {
    Held<FileImp> f(Open("m.bin", Layout(200, {{0, 10}})));
    Factor(*f, 2.0);
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    T::FreeSet(*f, {{40, 80}});
    // The range starts where the channel ends, 10 x 4 = 40. The factor asks for 20 values, so 40
    // more bytes are taken and (80,40) remains; the count is the 12 requested.
    Grow(c, 12);
    EXPECT_EQ(c->InfoGet()->reserved, 20u);
    EXPECT_EQ(c->InfoGet()->count, 12u);
    EXPECT_EQ(T::Free(*f), (Blocks{{80, 40}}));
    EXPECT_EQ(T::Counters(*f)[1], 1u);
}

TEST_F(MemberFileTest, GrowsAtTheEndByTheValuesNeeded) {
    Held<FileImp> f(Open("m.bin", Layout(40, {{0, 10}})));
    Factor(*f, 2.0);
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    Grow(c, 12);
    // At the end of the file the factor is left aside: 12 values, not 20, as the last channel can
    // be extended again without a move.
    EXPECT_EQ(c->InfoGet()->reserved, 12u);
    EXPECT_EQ(f->SizeGet(), 48u);
    EXPECT_EQ(T::Counters(*f)[3], 1u);
    f.Reset();
    EXPECT_EQ(dir.Read("m.bin").substr(40), std::string(8, '\0'));
}

TEST_F(MemberFileTest, MovesIntoAFreeRange) {
    std::string file = Layout(240, {{0, 10}, {40, 10}, {200, 10}});
    file.replace(80, 80, std::string(80, '\xAB'));
    Held<FileImp> f(Open("m.bin", file));
    Factor(*f, 2.0);
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 40));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 200));
    T::FreeSet(*f, {{80, 120}});
    Grow(a, 11);
    EXPECT_EQ(a->InfoGet()->byteOffset, 80u);
    EXPECT_EQ(a->InfoGet()->reserved, 20u);
    EXPECT_EQ(T::Counters(*f)[0], 1u);
    // The old room is not free yet; only the commit below puts (0,40) in front of (160,40), which
    // is what is left of the range after 80 bytes were taken.
    EXPECT_EQ(T::Held(*f), (Blocks{{0, 40}}));
    f->FreedRangesCommit();
    EXPECT_EQ(T::Free(*f), (Blocks{{0, 40}, {160, 40}}));
    std::vector<std::int32_t> old = Values(0, 10);
    // Stops at ten: the eleventh value was not written by the move and still has the bytes that
    // lay in the range, as the last check shows.
    EXPECT_EQ(Read<std::int32_t>(a, type::kI32, 0, 10), old);
    f.Reset();
    EXPECT_EQ(dir.Read("m.bin").substr(120, 40), std::string(40, '\xAB'));
}

TEST_F(MemberFileTest, MovesToTheEndWithAFill) {
    Held<FileImp> f(Open("m.bin", Layout(80, {{0, 10}, {40, 10}})));
    Factor(*f, 2.0);
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 40));
    Grow(a, 11);
    EXPECT_EQ(a->InfoGet()->byteOffset, 80u);
    EXPECT_EQ(a->InfoGet()->reserved, 20u);
    EXPECT_EQ(T::Counters(*f)[4], 1u);
    EXPECT_EQ(T::Held(*f), (Blocks{{0, 40}}));
    f.Reset();
    const std::string bytes = dir.Read("m.bin");
    EXPECT_EQ(bytes.size(), 160u);
    EXPECT_EQ(bytes.substr(80, 40), bytes.substr(0, 40));
    // A move to the end writes the whole room of 80 bytes: 40 copied from the old place, which
    // keeps its bytes, and 0xFF for the rest.
    EXPECT_EQ(bytes.substr(120), std::string(40, '\xFF'));
}

TEST_F(MemberFileTest, DynamicGrowthFactor) {
    Held<FileImp> f(Make("m.bin"));
    Factor(*f, 2.0, 1);
    std::vector<double> got;
    for (int i = 0; i < 15; ++i) got.push_back(f->GrowthFactorGet());
    EXPECT_DOUBLE_EQ(got[0], 1.6);
    // The multiplier grows by adding 0.05 to 0.8, and that sum in double is 0.8500000000000001;
    // comparing exactly pins the addition. The fourteenth result is 2 x 1.45 = 2.9, after which
    // the cycle starts again at 0.8.
    EXPECT_EQ(got[1], 2 * 0.8500000000000001);
    EXPECT_NEAR(got[13], 2.9, 1e-9);
    EXPECT_DOUBLE_EQ(got[14], 1.6);
    Held<FileImp> one(Make("one.bin"));
    Factor(*one, 1.0, 1);
    // Multipliers 0.8 to 0.95 would give less than the present room; the result is held at 1.0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(one->GrowthFactorGet(), 1.0);
    // A SizeSet that ends in the move to the end advances the multiplier three times.
    Held<FileImp> g(Open("g.bin", Layout(80, {{0, 10}, {40, 10}})));
    Factor(*g, 2.0, 1);
    IChannel* a = g->ChannelOpen(Record("g.bin", type::kI32, 10, 0));
    g->ChannelOpen(Record("g.bin", type::kI32, 10, 40));
    for (int i = 0; i < 2; ++i) g->GrowthFactorGet();  // 0.8, 0.85 used
    Grow(a, 11);  // each of the three steps takes one multiplier: 0.9, 0.95, then 1.0
    EXPECT_NEAR(T::Multiplier(*g), 1.05, 1e-9);
    // The third step used 1.0, so 2.0 x 1.0 x 10 gives 20; the multiplier checked above is already
    // the next one.
    EXPECT_EQ(a->InfoGet()->reserved, 20u);
}

TEST_F(MemberFileTest, WantFollowsTheFactorTruncated) {
    Held<FileImp> f(Open("m.bin", Layout(40, {{0, 10}})));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    Factor(*f, 2.0, 1);
    for (int i = 0; i < 2; ++i) f->GrowthFactorGet();
    EXPECT_EQ(T::Want(*f, c, 11), 18u);  // 2 x 0.9000000000000001 x 10
    Factor(*f, 0.5);
    EXPECT_EQ(f->GrowthFactorGet(), 1.0);
    // NaN compares false with everything, so a test for factor < 1.0 alone would let it through.
    Factor(*f, std::nan(""));
    EXPECT_EQ(f->GrowthFactorGet(), 1.0);
    // 10 x 1e308 overflows to infinity, which has no integer value. The result must still cover
    // the 11 needed and stay within 2^63 bytes, that is 2^61 values of 4 bytes.
    Factor(*f, 1e308);
    const std::uint64_t want = T::Want(*f, c, 11);
    EXPECT_GE(want, 11u);
    EXPECT_LE(want, (std::uint64_t{1} << 63) / 4);
}

TEST_F(MemberFileTest, UnusedPercent) {
    {
        Held<FileImp> f(Make("e.bin"));
        EXPECT_EQ(f->UnusedPercentGet(), 0);
    }
    Held<FileImp> f(Open("m.bin", std::string(100, '\0')));
    f->ChannelOpen(Record("m.bin", type::kI32, 0, 0));
    EXPECT_EQ(f->UnusedPercentGet(), 100);
    const struct {
        std::uint64_t used, size;
        std::int16_t percent;
    } cases[] = {{995, 1000, 1}, {1, 1000, 99}, {1001, 1000, 0}, {1000, 1000, 0}};
    for (const auto& t : cases) {
        Held<FileImp> g(Open("p.bin", std::string(t.size, '\0')));
        // i8 makes the count equal to the bytes used. 5 unused of 1000 are 0.5 percent and give 1,
        // 999 unused are 99.9 and give 99; a channel longer than its file gives 0, not a negative
        // number.
        g->ChannelOpen(Record("p.bin", type::kI8, t.used, 0));
        EXPECT_EQ(g->UnusedPercentGet(), t.percent) << t.used;
    }
}

TEST_F(MemberFileTest, ScanListsTheGaps) {
    Held<FileImp> f(Open("m.bin", std::string(100, '\0')));
    // Five i32 from 10 end at 30 and ten i8 from 50 end at 60, so the gaps in 100 bytes are
    // [0,10), [30,50) and [60,100).
    f->ChannelOpen(Record("m.bin", type::kI32, 5, 10));
    f->ChannelOpen(Record("m.bin", type::kI8, 10, 50));
    f->UnusedBlocksScan();
    EXPECT_EQ(T::Free(*f), (Blocks{{0, 10}, {30, 20}, {60, 40}}));
    EXPECT_EQ(T::Counters(*f)[2], 3u);
}

TEST_F(MemberFileTest, EmptyChannelsNeverOverlap) {
    for (int order = 0; order < 2; ++order) {
        for (std::uint64_t inside : {0u, 10u}) {
            Held<FileImp> f(Open("m.bin", std::string(100, '\0')));
            const std::uint64_t at = inside == 0 ? 0 : 10;
            // The empty channel is opened either first, at the start of the filled one, or second,
            // 10 bytes inside it. Having no bytes, it must not make the scan raise.
            if (order == 0) f->ChannelOpen(Record("m.bin", type::kI32, 0, at));
            f->ChannelOpen(Record("m.bin", type::kI32, 10, inside == 0 ? 0 : 10));
            if (order == 1) f->ChannelOpen(Record("m.bin", type::kI32, 0, at + 10));
            f->UnusedBlocksScan();
            EXPECT_GT(f->UnusedPercentGet(), 0);
        }
    }
}

TEST_F(MemberFileTest, OverlappingRecords) {
    Held<FileImp> f(Open("m.bin", Layout(72, {})));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    // [32,72) shares 8 bytes with [0,40). The scan and the compaction each refuse with their own
    // code and message, and neither changes the file.
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 32));
    ExpectRaised([&] { f->UnusedBlocksScan(); }, code::kPositionOrOverlap,
                 u"Blocks are overlapping!");
    ExpectRaised([&] { f->Compact(0); }, code::kSizeRule, u"Some Channels have overlapping data");
    f.Reset();
    EXPECT_EQ(dir.Read("m.bin"), std::string(72, '\0'));
}

TEST_F(MemberFileTest, ScanRefusesAnEndPastTheLargestPosition) {
    // A record without a fixed size is opened unchecked; its count x s from 20 wraps to 4.
    Held<FileImp> f(Open("m.bin", Layout(100, {{0, 5}})));
    f->ChannelOpen(Record("m.bin", type::kI32, 5, 0));
    // (2^61 - 2) x 8 is 2^64 - 16, and adding 20 gives 2^64 + 4. Taken as 4, that end could make
    // the bytes from 4 up to the channel at 60 look unused.
    ChannelInfo r = Record("m.bin", type::kF64, (std::uint64_t{1} << 61) - 2, 20);
    r.fixedSize = 0;
    f->ChannelOpen(r);
    f->ChannelOpen(Record("m.bin", type::kI32, 5, 60));
    ExpectRaised([&] { f->UnusedBlocksScan(); }, code::kSizeRule,
                 u"Channel exceeds the largest file position!");
    EXPECT_TRUE(T::Free(*f).empty());
}

TEST_F(MemberFileTest, ChannelOpenChecksTheFileName) {
    Held<FileImp> f(Open("m.bin", std::string(8, '\0')));
    ExpectRaised([&] { f->ChannelOpen(Record("n.bin", type::kI32, 1, 0)); }, code::kForeignChannel,
                 u"Channel does not belong to this file!");
    ChannelInfo r = Record("m.bin", type::kI32, 1, 0);
    r.fileName = Path("M.BIN");
    EXPECT_NE(f->ChannelOpen(r), nullptr);
}

TEST_F(MemberFileTest, ReadOnlyFile) {
    dir.Write("m.bin", Layout(8, {{0, 2}}));
    Held<FileImp> f(FileImp::Create(Path("m.bin"), 1, 1, true));
    ExpectRaised([&] { f->ChannelNew(type::kI32, 0); }, code::kWriteProtected,
                 u"Tried to write to write protected file!");
    ExpectRaised([&] { f->Flush(); }, code::kWriteProtected,
                 u"Tried to write to write protected file!");
    EXPECT_EQ(Read<std::int32_t>(f->ChannelOpen(Record("m.bin", type::kI32, 2, 0)), type::kI32),
              Values(0, 2));
}

TEST_F(MemberFileTest, FailedFlushIsReported) {
    Held<FileImp> f(Open("m.bin", Layout(8, {{0, 2}})));
    platform::fault::FlushFailNth(1);
    ExpectRaised([&] { f->Flush(); }, code::kHandleOperationFailed, u"Unable to flush the file!");
    platform::fault::FileReset();
    // Once the planted fault is cleared the same object flushes again, so a failure does not
    // stick.
    f->Flush();
}

TEST_F(MemberFileTest, DeleteHoldsTheRoomBackAndJoinsAfterCommit) {
    Held<FileImp> f(Open("m.bin", std::string(300, '\0')));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kF64, 5, 200));
    T::FreeSet(*f, {{100, 100}, {240, 10}});
    c->Delete();
    EXPECT_EQ(T::Held(*f), (Blocks{{200, 40}}));
    EXPECT_EQ(T::LiveCount(*f), 0u);
    EXPECT_EQ(T::RetiredCount(*f), 1u);
    f->FreedRangesCommit();
    // The freed 40 bytes close the gap between [100,200) and [240,250), and the three become one
    // range of 150.
    EXPECT_EQ(T::Free(*f), (Blocks{{100, 150}}));
}

TEST_F(MemberFileTest, FreedRoomIsReusedOnlyAfterCommit) {
    Held<FileImp> f(Open("m.bin", Layout(80, {{0, 10}, {40, 10}})));
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 40));
    a->Delete();
    const std::uint64_t ten = 10;
    const std::vector<std::int32_t> v(10, 5);
    IChannel* b = f->ChannelCreate(type::kI32, &ten, v.data(), 0);
    // [0,40) would fit exactly but is still held back, so the channel goes to the end at 80.
    EXPECT_EQ(b->InfoGet()->byteOffset, 80u);
    f->FreedRangesCommit();
    IChannel* c = f->ChannelCreate(type::kI32, &ten, v.data(), 0);
    EXPECT_EQ(c->InfoGet()->byteOffset, 0u);
}

TEST_F(MemberFileTest, AppendChannels) {
    Held<FileImp> f(Open("m.bin", Layout(80, {{0, 20}})));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 20, 0));
    const std::uint64_t twelve = 12;
    c->SizeSet(&twelve);
    // Reserved is set above the 12 values in use, so the copy shows whether its size follows the
    // count or the room.
    T::Info(c).reserved = 20;
    platform::fault::WriteLimit(80);
    IChannel* copy = f->ChannelAppend(c);
    platform::fault::FileReset();
    EXPECT_EQ(copy->SizeGet(), 12u);
    EXPECT_EQ(copy->InfoGet()->byteOffset, 80u);
    EXPECT_EQ(Read<std::int32_t>(copy, type::kI32), Values(0, 12));
    const std::uint64_t less = 5;
    ExpectRaised([&] { f->ChannelAppendSized(c, &less); }, code::kSizeRule,
                 u"Size must be greater or equal to append a channel!");
    Held<FileImp> g(Open("g.bin", Layout(80, {{0, 20}})));
    IChannel* foreign = g->ChannelOpen(Record("g.bin", type::kI32, 20, 0));
    ExpectRaised([&] { f->ChannelAppend(foreign); }, code::kNotImplemented, u"Not implemented!");
}

TEST_F(MemberFileTest, DataCopyRefusals) {
    Held<FileImp> f(Open("m.bin", Layout(80, {{0, 10}})));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    // Target 20 lies inside the source [0,40), where a copy could overwrite values it has not read
    // yet.
    ExpectRaised([&] { f->ChannelDataCopy(20, c); }, code::kPositionOrOverlap,
                 u"Channels are overlapping!");
    ChannelInfo r = Record("m.bin", type::kI32, 4, 0);
    r.blockSize = 8;
    IChannel* strided = f->ChannelOpen(r);
    ExpectRaised([&] { f->ChannelDataCopy(40, strided); }, code::kNotImplemented,
                 u"Writing on block mode is not implemented!");
}

TEST_F(MemberFileTest, SecondObjectOnTheSameFileIsRefused) {
    std::filesystem::create_directory(dir.Path() / "sub");
    Held<FileImp> f(Open("m.b04", Layout(40, {{0, 10}})));
    try {
        // Another spelling of the same path; comparing names as text would miss that both lead to
        // one file.
        FileImp::Create(Path("sub/../m.b04"), 1, 0, false)->Release();
        ADD_FAILURE() << "opened twice";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), code::kOpenFailed);
    }
    EXPECT_EQ(Read<std::int32_t>(f->ChannelOpen(Record("m.b04", type::kI32, 10, 0)), type::kI32),
              Values(0, 10));
}

TEST_F(MemberFileTest, AppendingAboveRoomClaimedPastTheEnd) {
    Held<FileImp> f(Open("m.bin", Layout(40, {{0, 10}})));
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 10, 0));
    f->ChannelOpen(Record("m.bin", type::kI32, 10, 60));
    EXPECT_EQ(f->UnusedPercentGet(), 0);
    // Twenty values need [0,80), which runs into [60,100), room claimed although the file has only
    // 40 bytes. Appending at the physical end would hit it as well, so new data has to start at
    // 100 or later.
    Grow(a, 20);
    EXPECT_GE(a->InfoGet()->byteOffset, 100u);
    const std::uint64_t one = 1;
    const std::int32_t v = 1;
    EXPECT_GE(f->ChannelCreate(type::kI32, &one, &v, 0)->InfoGet()->byteOffset, 100u);
    f->UnusedBlocksScan();
    for (const UnusedBlock& b : T::Free(*f)) {
        EXPECT_TRUE(b.offset + b.size <= 60 || b.offset >= 100);
    }
}

}  // namespace
}  // namespace oq::util::file::bin::testing
