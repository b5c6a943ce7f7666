/*
 * Checks channels against file bytes that the tests lay out themselves: a file is written, a
 * record describes where its values lie, and what the channel reads must match, or a channel
 * writes and the bytes on disk must match. Held releases the file at the end of its scope, and
 * tests that look at the disk let it go first. Channel pointers are used without a release, except
 * where a test takes its own reference. Error cases compare both the code and the text, and
 * allocation faults are armed just before the call they should hit.
 */
#include "bulk/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bulk/block_read.h"
#include "bulk/tests/bulk_test_util.h"

namespace oq::util::file::bin::testing {
namespace {

using T = FileImpTesting;
constexpr std::uint32_t kLe = byte_order::kLittle;
constexpr std::uint32_t kBe = byte_order::kBig;

TEST(DataType, SizesAndUnknownCodes) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1},  {2, 2},  {3, 4},   {4, 8},
                                                             {5, 4},  {6, 8},  {13, 16}, {14, 2},
                                                             {15, 4}, {16, 8}, {17, 1}};
    for (const auto& [code, size] : sizes) EXPECT_EQ(SizeOfType(code), size) << code;
    // Covers the codes just outside the known groups and in the gaps between them, plus the
    // largest 32-bit value.
    for (std::uint32_t code : {0u, 7u, 8u, 9u, 12u, 18u, 0xFFFFFFFFu}) {
        ExpectRaised([&] { SizeOfType(code); }, code::kTypeNotHandled,
                     u"Data type unknown at this method!");
    }
}

// With size 2 the bytes are reversed inside each value and the values keep their order. A 16-byte
// timestamp is reversed across its whole length, so its two 8-byte halves also change places.
TEST(DataType, SwapReversesEachValueAndTimestampsAsOneUnit) {
    std::string two = Bytes({1, 2, 3, 4});
    BytesSwap(two.data(), 2, 2);
    EXPECT_EQ(two, Bytes({2, 1, 4, 3}));
    std::string stamp;
    for (int i = 0; i < 16; ++i) stamp += static_cast<char>(i);
    std::string reversed(stamp.rbegin(), stamp.rend());
    BytesSwap(stamp.data(), 1, 16);
    EXPECT_EQ(stamp, reversed);
}

// One value per type as its bytes in memory (the host is little endian, so these are also the
// little-endian file bytes); the big-endian file bytes are their reverse.
struct Golden {
    std::uint32_t type;
    std::string memory;
};

// The row order matters: the golden test takes rows 2, 8 and 9 by index as the 16-bit integer, the
// float and the double.
std::vector<Golden> GoldenValues() {
    return {
        {1, Bytes({0xFE})},
        {17, Bytes({0xFE})},
        {2, Bytes({0xFE, 0xFF})},
        {14, Bytes({0x02, 0x01})},
        {3, Bytes({0x04, 0x03, 0x02, 0x01})},
        {15, Bytes({0xF4, 0xF3, 0xF2, 0xF1})},
        {4, Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {16, Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {5, Bytes({0x00, 0x00, 0x20, 0xC0})},
        {6, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {13, Bytes({0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 8, 7, 6, 5, 4, 3, 2, 1})},
    };
}

class ChannelTest : public BulkTest {};

TEST_F(ChannelTest, GoldenValuesReadAndWrittenInBothOrders) {
    // The table's values: -2, 0xFE, -2, 0x0102, 0x01020304, 0xF1F2F3F4, -2, 0x0102030405060708,
    // -2.5f, 1.0 and the timestamp {0x1112131415161718, 0x0102030405060708}.
    std::int16_t i16 = -2;
    float f32 = -2.5f;
    double f64 = 1.0;
    // Ties three rows to real C++ values, so that the table itself is checked and not only its
    // round trip.
    EXPECT_EQ(GoldenValues()[2].memory, std::string(reinterpret_cast<char*>(&i16), 2));
    EXPECT_EQ(GoldenValues()[8].memory, std::string(reinterpret_cast<char*>(&f32), 4));
    EXPECT_EQ(GoldenValues()[9].memory, std::string(reinterpret_cast<char*>(&f64), 8));
    for (const Golden& g : GoldenValues()) {
        for (std::uint32_t order : {kLe, kBe}) {
            SCOPED_TRACE("type " + std::to_string(g.type) + " order " + std::to_string(order));
            const std::string file =
                order == kLe ? g.memory : std::string(g.memory.rbegin(), g.memory.rend());
            {
                // Eight filler bytes stand before the value, and the record points at offset 8. A
                // read that ignored the offset would return 0xEE bytes.
                Held<FileImp> f(Open("r.bin", std::string(8, '\xEE') + file));
                IChannel* c = f->ChannelOpen(Record("r.bin", g.type, 1, 8, order));
                std::string got(g.memory.size(), '\0');
                const std::uint64_t start = 0;
                const std::uint64_t count = 1;
                std::uint64_t read = 0;
                c->ValuesRead(g.type, &start, &count, &read, got.data());
                EXPECT_EQ(read, 1u);
                EXPECT_EQ(got, g.memory);
            }
            {
                Held<FileImp> f(Make("w.bin"));
                IChannel* c = f->ChannelNew(g.type, order);
                // The source buffer belongs to the caller. A big-endian write must not leave it
                // swapped, so its bytes are compared again after the call.
                const std::string before = g.memory;
                const std::uint64_t start = 0;
                const std::uint64_t count = 1;
                c->ValuesWrite(g.type, &start, &count, g.memory.data());
                EXPECT_EQ(g.memory, before);
            }
            // Read only after the block above has released the file. The new channel is the file's
            // sole content, so the whole file must equal the value's stored bytes.
            EXPECT_EQ(dir.Read("w.bin"), file);
        }
    }
}

// Every type, both orders, all three layouts: values laid at their addresses read back.
TEST_F(ChannelTest, EveryLayoutReadsValuesAtTheirAddresses) {
    for (const Golden& g : GoldenValues()) {
        const std::uint32_t s = SizeOfType(g.type);
        struct Layout {
            std::uint64_t blockSize;
            std::uint64_t k;
        };
        // The three layouts are contiguous, one value per block with 3 bytes of padding, and three
        // values per block with 5 bytes of padding. For a 4-byte type the block sizes are 0, 7 and
        // 17.
        for (const Layout layout : {Layout{0, 1}, Layout{s + 3u, 1}, Layout{3u * s + 5u, 3}}) {
            for (std::uint32_t order : {kLe, kBe}) {
                SCOPED_TRACE("type " + std::to_string(g.type) + " blockSize " +
                             std::to_string(layout.blockSize) + " order " + std::to_string(order));
                // Seven values do not divide by three, so the last block of the third layout is
                // only partly used.
                const std::uint64_t n = 7;
                const std::uint64_t byteOffset = 4;
                const std::uint64_t blockOffset = layout.blockSize == 0 ? 0 : 6;
                std::string memory;
                // Large enough for the widest case: 16-byte values with a 19-byte stride put value
                // 6 at 4 + 6 + 6 * 19 = 124, ending at 140. Unused bytes hold 0xEE, so a wrong
                // address shows up.
                std::string file(200, '\xEE');
                for (std::uint64_t i = 0; i < n; ++i) {
                    std::string v(s, '\0');
                    // The largest byte is 6 * 17 + 15 + 1 = 118, so it fits a signed char, and
                    // values next to each other differ in every byte.
                    for (std::uint32_t j = 0; j < s; ++j) v[j] = static_cast<char>(i * 17 + j + 1);
                    memory += v;
                    // With 4-byte values in blocks of 17 bytes, value 4 is the second one of block
                    // 1: 4 + 6 + 1 * 17 + 1 * 4 = 31.
                    const std::uint64_t at = layout.blockSize == 0
                                                 ? byteOffset + i * s
                                                 : byteOffset + blockOffset +
                                                       (i / layout.k) * layout.blockSize +
                                                       (i % layout.k) * s;
                    const std::string stored = order == kLe ? v : std::string(v.rbegin(), v.rend());
                    file.replace(at, s, stored);
                }
                Held<FileImp> f(Open("m.bin", file));
                ChannelInfo r = Record("m.bin", g.type, n, byteOffset, order);
                r.blockSize = layout.blockSize;
                r.blockOffset = blockOffset;
                r.valuesPerScan = layout.k;
                IChannel* c = f->ChannelOpen(r);
                std::string got(n * s, '\0');
                // Reads in pieces of three, starting at 0, 3 and 6. The last request asks for
                // three values but must report one, and the pieces must join into the full
                // sequence.
                for (std::uint64_t start = 0; start < n; start += 3) {
                    const std::uint64_t count = 3;
                    std::uint64_t read = 0;
                    c->ValuesRead(g.type, &start, &count, &read, got.data() + start * s);
                    EXPECT_EQ(read, std::min<std::uint64_t>(3, n - start));
                }
                EXPECT_EQ(got, memory);
            }
        }
    }
}

TEST_F(ChannelTest, BigEndianInt32ReadsAs258AndRoundTrips) {
    // Read as big endian, the bytes are 1 * 256 + 2 = 258.
    Held<FileImp> f(Open("m.bin", Bytes({0, 0, 1, 2})));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 1, 0, kBe));
    EXPECT_EQ(Read<std::int32_t>(c, type::kI32), std::vector<std::int32_t>{258});
    const std::vector<std::int32_t> values{1, 258, -7};
    const std::vector<std::int32_t> copy = values;
    IChannel* n = f->ChannelNew(type::kI32, kBe);
    Write(n, type::kI32, 0, values);
    EXPECT_EQ(values, copy);
    EXPECT_EQ(Read<std::int32_t>(n, type::kI32), values);
    // The file is released before its bytes are read from disk. The skipped first four bytes
    // belong to the channel opened at offset 0; the new channel's values follow them, and -7 is
    // stored as FF FF FF F9.
    f.Reset();
    EXPECT_EQ(dir.Read("m.bin").substr(4), Bytes({0, 0, 0, 1, 0, 0, 1, 2, 0xFF, 0xFF, 0xFF, 0xF9}));
}

TEST_F(ChannelTest, StridedAndBlockAddresses) {
    // Blocks k 3, blockSize 20, s 4, byteOffset 100, blockOffset 8: value 4 at 132.
    std::string file(300, '\0');
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < 9; ++i) {
        const std::uint32_t v = 1000 + i;
        // The constant 108 is byteOffset 100 plus blockOffset 8. Value 4 lies in block 1 at place
        // 1, so 108 + 20 + 4 gives the 132 checked below.
        std::memcpy(file.data() + 108 + (i / 3) * 20 + (i % 3) * 4, &v, 4);
        expected.push_back(v);
    }
    std::uint32_t at132 = 0;
    std::memcpy(&at132, file.data() + 132, 4);
    EXPECT_EQ(at132, 1004u);
    Held<FileImp> f(Open("m.bin", file));
    ChannelInfo r = Record("m.bin", type::kU32, 9, 100);
    r.blockSize = 20;
    r.blockOffset = 8;
    r.valuesPerScan = 3;
    EXPECT_EQ(Read<std::uint32_t>(f->ChannelOpen(r), type::kU32), expected);
}

TEST_F(ChannelTest, StridedReadEndsAtTheLastValuesLastByte) {
    // The file ends with the last value: it starts at 4 + 3 * 12 = 40 and ends at 48. A reader
    // that fetched four whole strides would need 52 bytes and come up short.
    std::string file(4 + 3 * 12 + 8, '\0');
    std::vector<double> expected;
    for (int i = 0; i < 4; ++i) {
        const double v = i + 0.5;
        std::memcpy(file.data() + 4 + 12 * i, &v, 8);
        expected.push_back(v);
    }
    Held<FileImp> f(Open("m.bin", file));
    ChannelInfo r = Record("m.bin", type::kF64, 4, 4);
    r.blockSize = 12;
    EXPECT_EQ(Read<double>(f->ChannelOpen(r), type::kF64), expected);
}

// The blocks reader's direct and buffered paths, and requests starting and ending inside blocks.
TEST_F(ChannelTest, BlocksReaderPathsGiveTheFormulasValues) {
    // The same values are laid out with large blocks, with an odd block size and with small blocks
    // holding 12 bytes of values in 40.
    for (const std::uint64_t blockSize : {1024u, 1023u, 40u}) {
        const std::uint64_t k = 3;
        const std::uint64_t n = 3000;
        const std::uint64_t blocks = n / k;
        std::string file(16 + blocks * blockSize, '\0');
        std::vector<std::uint32_t> all(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            all[i] = static_cast<std::uint32_t>(i * 7 + 1);
            std::memcpy(file.data() + 16 + (i / k) * blockSize + (i % k) * 4, &all[i], 4);
        }
        Held<FileImp> f(Open("m.bin", file));
        ChannelInfo r = Record("m.bin", type::kU32, n, 0);
        r.blockSize = blockSize;
        r.blockOffset = 16;
        r.valuesPerScan = k;
        IChannel* c = f->ChannelOpen(r);
        // Covers whole blocks and cuts on either side. For example {5, 6} takes the last value of
        // block 1, all of block 2 and the first two of block 3, while {3, 2997} starts on a block
        // edge and runs to the end.
        const std::pair<std::uint64_t, std::uint64_t> requests[] = {
            {0, n}, {1, 2500}, {2, 1}, {4, 1}, {0, 2}, {3, 2997}, {1, 5}, {5, 6}};
        for (const auto& [start, count] : requests) {
            SCOPED_TRACE("blockSize " + std::to_string(blockSize) + " start " +
                         std::to_string(start) + " count " + std::to_string(count));
            EXPECT_EQ(Read<std::uint32_t>(c, type::kU32, start, count),
                      std::vector<std::uint32_t>(all.begin() + start, all.begin() + start + count));
        }
    }
}

TEST_F(ChannelTest, BlockSizeOfTheValueSizeBecomesContiguous) {
    std::string file(16, '\0');
    const std::vector<std::int16_t> values{1, 2, 3, 4, 5};
    file += BytesOf(values);
    Held<FileImp> f(Open("m.bin", file));
    ChannelInfo r = Record("m.bin", type::kI16, 5, 0);
    // A stride equal to the 2-byte value size leaves no gaps, so opening folds blockOffset into
    // byteOffset, 0 + 16 = 16, and clears blockSize.
    r.blockSize = 2;
    r.blockOffset = 16;
    IChannel* c = f->ChannelOpen(r);
    EXPECT_EQ(c->InfoGet()->byteOffset, 16u);
    EXPECT_EQ(c->InfoGet()->blockSize, 0u);
    EXPECT_EQ(Read<std::int16_t>(c, type::kI16), values);
}

TEST_F(ChannelTest, CountWithoutFixedSizeFollowsTheFileSize) {
    Held<FileImp> f(Open("m.bin", std::string(72, '\0')));
    ChannelInfo r = Record("m.bin", type::kI32, 0, 0);
    r.fixedSize = 0;
    r.blockSize = 16;
    r.valuesPerScan = 2;
    r.blockOffset = 8;
    // The count comes from the whole blocks behind the offset: (72 - 8) / 16 = 4 blocks of 2
    // values, which is 8.
    EXPECT_EQ(f->ChannelOpen(r)->SizeGet(), 8u);
    r.blockOffset = 100;
    // An offset past the 72-byte file must give 0 and not a wrapped difference.
    EXPECT_EQ(f->ChannelOpen(r)->SizeGet(), 0u);
    r.blockOffset = 200;
    r.blockSize = 1;
    // Combines an offset past the end with a huge number of values per block: zero blocks must
    // still give zero values.
    r.valuesPerScan = std::uint64_t{1} << 62;
    IChannel* wide = f->ChannelOpen(r);
    EXPECT_EQ(wide->SizeGet(), 0u);
    r.blockOffset = 0;
    IChannel* saturated = f->ChannelOpen(r);
    // 72 blocks of 2^62 values exceed 64 bits, so the count stops at the largest value instead of
    // wrapping. A small read from the start still works, because its 16 bytes are in the file.
    EXPECT_EQ(saturated->SizeGet(), ~std::uint64_t{0});
    EXPECT_EQ(Read<std::int32_t>(saturated, type::kI32, 0, 4).size(), 4u);
}

TEST_F(ChannelTest, ReadCountsAreClampedWithoutWrapping) {
    std::vector<std::int32_t> values(12);
    for (int i = 0; i < 12; ++i) values[i] = i;
    Held<FileImp> f(Open("m.bin", BytesOf(values)));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 12, 0));
    const std::uint64_t max = ~std::uint64_t{0};
    const struct {
        std::uint64_t start, count, read;
    } cases[] = {{5, 10, 7}, {0, 0, 0}, {12, 10, 0}, {13, 10, 0}, {max, 10, 0}, {5, max, 7}};
    for (const auto& t : cases) {
        // Filled with -1, so the loop below also proves that nothing is written past the values
        // reported. read starts at 99 to show that it is set even when the result is 0.
        std::vector<std::int32_t> out(16, -1);
        std::uint64_t read = 99;
        c->ValuesRead(type::kI32, &t.start, &t.count, &read, out.data());
        EXPECT_EQ(read, t.read) << t.start << " " << t.count;
        for (std::uint64_t i = 0; i < 16; ++i) {
            EXPECT_EQ(out[i], i < t.read ? static_cast<std::int32_t>(t.start + i) : -1);
        }
    }
}

TEST_F(ChannelTest, TypeMismatches) {
    Held<FileImp> f(Open("m.bin", std::string(8, '\0')));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 2, 0));
    std::int32_t out[2];
    const std::uint64_t start = 0;
    const std::uint64_t count = 2;
    std::uint64_t read = 5;
    ExpectRaised([&] { c->ValuesRead(type::kF32, &start, &count, &read, out); },
                 code::kTypeMismatch, u"Invalid datatype! No automatical conversion is done!");
    // The count from before the call must not survive the error: a caller that looks at it finds
    // 0.
    EXPECT_EQ(read, 0u);
    ExpectRaised([&] { c->ValuesWrite(type::kF32, &start, &count, out); }, code::kTypeMismatch,
                 u"Value type differs");
}

TEST_F(ChannelTest, FirstWritePlacesTheChannel) {
    Held<FileImp> f(Make("m.bin"));
    IChannel* c = f->ChannelNew(type::kF64, 0);
    // The channel has no place until this write. Four 8-byte values then give count and reserved 4
    // and a file of 32 bytes.
    Write(c, type::kF64, 0, std::vector<double>{1, 2, 3, 4});
    EXPECT_EQ(c->InfoGet()->count, 4u);
    EXPECT_EQ(c->InfoGet()->reserved, 4u);
    EXPECT_EQ(f->SizeGet(), 32u);
    IChannel* d = f->ChannelNew(type::kF64, 0);
    // A first write must start at value 0; otherwise the values before it would have no defined
    // content.
    ExpectRaised([&] { Write(d, type::kF64, 1, std::vector<double>{1}); }, code::kSizeRule,
                 u"Unable to create new channel with value offset != 0");
}

TEST_F(ChannelTest, WritePastTheEndGrowsAndShrinkHoldsTheTailBack) {
    std::vector<std::int32_t> values(10, 7);
    Held<FileImp> f(Open("m.bin", std::string(16, '\0') + BytesOf(values)));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 16));
    // Starts at value 8 of 10, so two values are overwritten and one is added, which makes 11.
    // Reading from 7 shows the last untouched value followed by the three new ones.
    Write(c, type::kI32, 8, std::vector<std::int32_t>{1, 2, 3});
    EXPECT_EQ(c->SizeGet(), 11u);
    EXPECT_EQ(Read<std::int32_t>(c, type::kI32, 7), (std::vector<std::int32_t>{7, 1, 2, 3}));
    IChannel* d = f->ChannelOpen(Record("m.bin", type::kI32, 10, 16));
    // d reads the old bytes of the room c left; shrink d to 4.
    const std::uint64_t four = 4;
    d->SizeSet(&four);
    EXPECT_EQ(d->InfoGet()->count, 4u);
    EXPECT_EQ(d->InfoGet()->reserved, 4u);
}

TEST_F(ChannelTest, ShrinkFreesTheTailOnlyAfterCommit) {
    std::vector<std::int32_t> values(10, 7);
    Held<FileImp> f(Open("m.bin", std::string(16, '\0') + BytesOf(values)));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 16));
    const std::uint64_t four = 4;
    c->SizeSet(&four);
    EXPECT_EQ(c->InfoGet()->reserved, 4u);
    EXPECT_TRUE(T::Free(*f).empty());
    // The channel covered bytes 16 to 56 and keeps 16 to 32, so the tail is 6 * 4 = 24 bytes at
    // 32. It waits in the held list, out of reach of new placements, until FreedRangesCommit moves
    // it to the free list.
    EXPECT_EQ(T::Held(*f), (Blocks{{32, 24}}));
    f->FreedRangesCommit();
    EXPECT_EQ(T::Free(*f), (Blocks{{32, 24}}));
    EXPECT_TRUE(T::Held(*f).empty());
}

TEST_F(ChannelTest, WriteCheckOrder) {
    Held<FileImp> f(Open("m.bin", std::string(64, '\0')));
    ChannelInfo r = Record("m.bin", type::kI32, 4, 0);
    r.fixedSize = 0;
    r.blockSize = 16;
    // This record breaks two rules at once, no fixed size and block mode. The error expected for
    // it shows that the fixed size is checked first; the second channel then reaches the block
    // mode check.
    IChannel* noFixed = f->ChannelOpen(r);
    r.fixedSize = 1;
    IChannel* block = f->ChannelOpen(r);
    const std::vector<std::int32_t> one{1};
    ExpectRaised([&] { Write(noFixed, type::kI32, 0, one); }, code::kWriteProtected,
                 u"Write access is not implemented for channels that do not have a fixed size!");
    ExpectRaised([&] { Write(block, type::kI32, 0, one); }, code::kWriteProtected,
                 u"Write access is not implemented for block mode channels!");
    ExpectRaised([&] { block->Delete(); }, code::kWriteProtected,
                 u"Write access is not implemented for block mode channels!");
    // Releases the writable file before the same path is opened read-only.
    f.Reset();
    Held<FileImp> ro(FileImp::Create(Path("m.bin"), 1, 1, true));
    IChannel* c = ro->ChannelOpen(Record("m.bin", type::kI32, 4, 0));
    ExpectRaised([&] { Write(c, type::kI32, 0, one); }, code::kWriteProtected,
                 u"Try to write to protected file!");
    EXPECT_EQ(Read<std::int32_t>(c, type::kI32).size(), 4u);
}

TEST_F(ChannelTest, DeletedChannelRefusesChangesAndReadsNothing) {
    Held<FileImp> f(Open("m.bin", std::string(16, '\1')));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 4, 0));
    // The extra reference keeps the channel usable after its file is released further down; the
    // Release at the end gives it back.
    c->AddRef();
    c->Delete();
    EXPECT_TRUE(c->DeletedGet());
    ExpectRaised([&] { c->Delete(); }, code::kDeleted, u"Has been deleted before");
    ExpectRaised([&] { Write(c, type::kI32, 0, std::vector<std::int32_t>{1}); }, code::kDeleted,
                 u"Has been deleted before");
    const std::uint64_t five = 5;
    ExpectRaised([&] { c->SizeSet(&five); }, code::kDeleted, u"Has been deleted before");
    ExpectRaised([&] { c->ValuesFill(0); }, code::kDeleted, u"Has been deleted before");
    // Asking a deleted channel for its size raises nothing and gives 0, unlike the calls that
    // would change it.
    EXPECT_EQ(c->SizeGet(), 0u);
    f.Reset();
    // Detached from its file, the channel acts as deleted.
    EXPECT_EQ(c->FileGet(), nullptr);
    ExpectRaised([&] { c->ValuesFill(0); }, code::kDeleted, u"Has been deleted before");
    c->Release();
}

TEST_F(ChannelTest, TypesWithoutSize) {
    Held<FileImp> f(Open("m.bin", std::string(40, '\0')));
    for (std::uint32_t code : {7u, 0u, 18u}) {
        ExpectRaised([&] { f->ChannelNew(code, 0); }, code::kTypeNotHandled,
                     u"Data type unknown at this method!");
    }
    ExpectRaised([&] { f->ChannelOpen(Record("m.bin", 7, 5, 0)); }, code::kTypeNotHandled,
                 u"Data type unknown at this method!");
    ExpectRaised([&] { f->ChannelOpen(Record("m.bin", 9, 5, 0)); }, code::kTypeNotHandled,
                 u"Data type unknown at this method!");
    // The same codes that fail with five values open with none, since no value size is needed to
    // place an empty channel.
    EXPECT_EQ(f->ChannelOpen(Record("m.bin", 7, 0, 0))->SizeGet(), 0u);
    EXPECT_EQ(f->ChannelOpen(Record("m.bin", 9, 0, 0))->SizeGet(), 0u);
    // Only the two empty records are listed; the opens and creations that raised left no channel
    // behind.
    EXPECT_EQ(T::LiveCount(*f), 2u);
    // The empty records hold no bytes: the file still scans and packs.
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 2, 8));
    f->UnusedBlocksScan();
    f->Compact(0);
    // The two 4-byte values move from offset 8 to 0, and the file is cut from 40 bytes to the 8
    // still in use.
    EXPECT_EQ(c->InfoGet()->byteOffset, 0u);
    EXPECT_EQ(f->SizeGet(), 8u);
}

// An IChannel that is not a ChannelImp, used to show that Swap refuses it. It lives on the stack,
// so AddRef and Release count nothing and never destroy it.
class ForeignChannel final : public IChannel {
  public:
    void SizeSet(const std::uint64_t*) override {}
    std::uint64_t SizeGet() override { return 0; }
    bool DeletedGet() override { return false; }
    void Delete() override {}
    void ValuesRead(std::uint32_t, const std::uint64_t*, const std::uint64_t*, std::uint64_t*,
                    void*) override {}
    void ValuesWrite(std::uint32_t, const std::uint64_t*, const std::uint64_t*,
                     const void*) override {}
    IFile* FileGet() override { return nullptr; }
    const ChannelInfo* InfoGet() override { return &info; }
    void ValuesFill(std::uint8_t) override {}
    void Swap(IChannel*) override {}
    std::uint32_t Release() override { return 1; }
    std::uint32_t AddRef() override { return 1; }
    ChannelInfo info;
};

TEST_F(ChannelTest, SwapOnlyWithinOneFile) {
    Held<FileImp> f(Open("m.bin", std::string(24, '\0')));
    Held<FileImp> g(Open("n.bin", std::string(24, '\0')));
    IChannel* a = f->ChannelOpen(Record("m.bin", type::kI32, 2, 0));
    IChannel* b = f->ChannelOpen(Record("m.bin", type::kI16, 3, 8));
    IChannel* other = g->ChannelOpen(Record("n.bin", type::kI32, 2, 0));
    ForeignChannel foreign;
    ExpectRaised([&] { a->Swap(&foreign); }, code::kForeignChannel,
                 u"Unable to swap this channels because of different types!");
    ExpectRaised([&] { a->Swap(other); }, code::kNotImplemented, u"Not implemented!");
    // Both refused swaps must leave the channel's record as it was.
    EXPECT_EQ(a->InfoGet()->dataType, type::kI32);
    // The records change places while the pointers stay: a now describes the three 16-bit values
    // at offset 8, and b the two 32-bit values at 0.
    a->Swap(b);
    EXPECT_EQ(a->InfoGet()->dataType, type::kI16);
    EXPECT_EQ(a->InfoGet()->byteOffset, 8u);
    EXPECT_EQ(b->InfoGet()->count, 2u);
}

TEST_F(ChannelTest, ChannelBeyondFourGiBInASparseFile) {
    // The address is 4294967304; cut to 32 bits it would be 8, so a lost upper half would show in
    // the file size.
    const std::uint64_t at = (std::uint64_t{1} << 32) + 8;
    Held<FileImp> f(Make("m.bin"));
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 0, 0));
    // The record is opened empty and then given one value of room at the far address by hand. The
    // write therefore lands inside existing room, and no placement or growth step chooses another
    // offset.
    T::Info(c).count = T::Info(c).reserved = 1;
    T::Info(c).byteOffset = at;
    Write(c, type::kI32, 0, std::vector<std::int32_t>{0x12345678});
    EXPECT_EQ(f->SizeGet(), at + 4);
    EXPECT_EQ(Read<std::int32_t>(c, type::kI32), std::vector<std::int32_t>{0x12345678});
}

TEST_F(ChannelTest, BlockBufferThatCannotBeHad) {
    Held<FileImp> f(Open("m.bin", std::string(4096, '\0')));
    ChannelInfo r = Record("m.bin", type::kI32, 100, 0);
    r.blockSize = 12;
    r.valuesPerScan = 2;
    IChannel* c = f->ChannelOpen(r);
    std::vector<std::int32_t> out(100);
    const std::uint64_t start = 0;
    const std::uint64_t count = 100;
    std::uint64_t read = 0;
    // Armed after the file, the channel and the output vector exist, so their allocations do not
    // use up the failure meant for the read.
    platform::fault::AllocFailNth(1);
    ExpectRaised([&] { c->ValuesRead(type::kI32, &start, &count, &read, out.data()); },
                 code::kCreateFailed, u"Unable to allocate memory for block mode read!");
    platform::fault::AllocReset();
}

// The rows of corrupted records and files.
TEST_F(ChannelTest, CorruptedRecordsGiveFileLayerErrors) {
    Held<FileImp> f(Open("m.bin", std::string(40, '\0')));
    // Claims more than the file holds: opens, a full read is short.
    IChannel* c = f->ChannelOpen(Record("m.bin", type::kI32, 10, 16));
    std::vector<std::int32_t> out(10);
    const std::uint64_t start = 0;
    std::uint64_t count = 10;
    std::uint64_t read = 0;
    // Ten values from offset 16 need 56 bytes, but the file has 40. Only (40 - 16) / 4 = 6 values
    // are there, so the shorter request below succeeds.
    ExpectRaised([&] { c->ValuesRead(type::kI32, &start, &count, &read, out.data()); },
                 code::kReadFailed, u"Not enough bytes read from file!");
    count = 6;
    c->ValuesRead(type::kI32, &start, &count, &read, out.data());
    EXPECT_EQ(read, 6u);
    const std::uint32_t before = T::LiveCount(*f);
    const auto beyond = [&](ChannelInfo r) {
        ExpectRaised([&] { f->ChannelOpen(r); }, code::kSizeRule,
                     u"Channel exceeds the largest file position!");
    };
    // 2^61 values of 8 bytes make 2^64 bytes, which would wrap to 0 in 64 bits and look like an
    // empty range.
    beyond(Record("m.bin", type::kF64, std::uint64_t{1} << 61, 0));
    // Here the size is small but the end is not: 2^63 - 3 + 4 lies past the largest signed 64-bit
    // position.
    beyond(Record("m.bin", type::kI32, 1, (std::uint64_t{1} << 63) - 3));
    ChannelInfo strided = Record("m.bin", type::kI32, 4, 0);
    // The product of count and value size is only 16 bytes; it is the stride that carries the last
    // value to 3 * 2^62, beyond the limit.
    strided.blockSize = std::uint64_t{1} << 62;
    beyond(strided);
    // A blockSize of the value size opens as contiguous: checked as such, whatever valuesPerScan.
    ChannelInfo packed = Record("m.bin", type::kI32, (std::uint64_t{1} << 61) + 1, 0);
    packed.blockSize = 4;
    packed.valuesPerScan = 0;
    beyond(packed);
    // Each refused open must leave the list of live channels as it was.
    EXPECT_EQ(T::LiveCount(*f), before);
    // Large strided blocks: no big buffer, a short read.
    strided.blockSize = std::uint64_t{1} << 40;
    strided.count = 3;
    IChannel* large = f->ChannelOpen(strided);
    // Allocations of 1048576 bytes or more fail from here on. The error expected is still the
    // short read, so the reader did not ask for a buffer as large as the stride.
    platform::fault::AllocFailAtLeast(1048576);
    count = 3;
    ExpectRaised([&] { large->ValuesRead(type::kI32, &start, &count, &read, out.data()); },
                 code::kReadFailed, u"Not enough bytes read from file!");
    platform::fault::AllocReset();
    // Overlapping blocks read by the address formula.
    std::string bytes(64, '\0');
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i);
    f.Reset();
    Held<FileImp> g(Open("o.bin", bytes));
    ChannelInfo narrow = Record("o.bin", type::kU64, 10, 0);
    // The stride is half the value size, so each value shares four bytes with the next. Value 9
    // covers bytes 36 to 44, still inside the 64-byte file.
    narrow.blockSize = 4;
    ChannelInfo blocks = Record("o.bin", type::kU32, 9, 0);
    blocks.blockSize = 8;
    // Three 4-byte values need 12 bytes but blocks start 8 apart, so value 2 and value 3 are both
    // read from offset 8.
    blocks.valuesPerScan = 3;
    const std::vector<std::uint64_t> n = Read<std::uint64_t>(g->ChannelOpen(narrow), type::kU64);
    for (std::uint64_t i = 0; i < 10; ++i) {
        std::uint64_t v;
        std::memcpy(&v, bytes.data() + 4 * i, 8);
        EXPECT_EQ(n[i], v);
    }
    const std::vector<std::uint32_t> b = Read<std::uint32_t>(g->ChannelOpen(blocks), type::kU32);
    for (std::uint64_t i = 0; i < 9; ++i) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + (i / 3) * 8 + (i % 3) * 4, 4);
        EXPECT_EQ(b[i], v);
    }
    // valuesPerScan 0.
    ChannelInfo zero = Record("o.bin", type::kU32, 4, 0);
    zero.blockSize = 8;
    zero.valuesPerScan = 0;
    // Opening accepts zero values per block; the read must raise before it divides by that number.
    IChannel* z = g->ChannelOpen(zero);
    count = 4;
    ExpectRaised([&] { z->ValuesRead(type::kU32, &start, &count, &read, out.data()); },
                 code::kSizeRule, u"A block must include at least one value!");
}

}  // namespace
}  // namespace oq::util::file::bin::testing
