/*
 * Exercises ValueBufferVq, which keeps a capacity apart from its count and so can refill its
 * storage without asking the host again. Set and WriteBegin reuse the held block when the tag
 * matches and the count fits, and otherwise take a new one. The tests tell reuse from replacement
 * by the data pointer, the capacity and the host's counts of allocations and frees. They also
 * cover attached storage, giving up ownership and calls made while a write is running.
 */
#include "host/value_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/string_base.h"
#include "host/tests/value_test_host.h"
#include "host/value_array.h"

namespace DataCache::testing {
namespace {

using oq::rgo::String;

class ValueBuffer : public ValueTest {};

const double kValues[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
const float kFloats[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};

TEST_F(ValueBuffer, SetReusesStorageOfTheSameTag) {
    ValueBufferVq buffer(kQrvF64, kValues, 8);
    const void* storage = buffer.DataGet();
    ASSERT_EQ(buffer.CapacityGet(), 8);
    const std::uint64_t calls = host.StatsGet().allocCalls;

    // Five values fit the block of eight, so only the count drops; the capacity stays 8. The
    // source starts at index 3, so element 0 is 4.5.
    buffer.Set(kQrvF64, kValues + 3, 5);
    EXPECT_EQ(buffer.DataGet(), storage);
    EXPECT_EQ(buffer.CapacityGet(), 8);
    EXPECT_EQ(buffer.CountGet(), 5);
    EXPECT_EQ(buffer.ElementGet<double>(0), 4.5);
    EXPECT_EQ(host.StatsGet().allocCalls, calls);

    // Another tag never reuses the block, whatever its size. The new one holds exactly 5 elements,
    // and the block of doubles is freed.
    buffer.Set(kQrvF32, kFloats, 5);
    EXPECT_EQ(buffer.CapacityGet(), 5);
    EXPECT_EQ(buffer.CountGet(), 5);
    EXPECT_EQ(buffer.ElementGet<float>(4), 5.0f);
    EXPECT_EQ(Frees(), 1u);
    std::uint32_t tag = 0;
    std::int32_t count = 0;
    // Asks the host too, so that its record of the block agrees with the buffer's type and
    // capacity.
    ASSERT_TRUE(host.BlockGet(buffer.DataGet(), tag, count));
    EXPECT_EQ(tag, kQrvF32);
    EXPECT_EQ(count, 5);
}

TEST_F(ValueBuffer, SetFromOwnStorageShifts) {
    ValueBufferVq numbers(kQrvF64, kValues, 5);
    numbers.Set(kQrvF64, static_cast<const double*>(numbers.DataGet()) + 1, 4);
    ASSERT_EQ(numbers.CountGet(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers.ElementGet<double>(i), kValues[i + 1]);
    // Backward: elements move up within the held storage.
    numbers.Set(kQrvF64, kValues, 2);
    // Source and destination are the same address here, and the values must come out unchanged.
    numbers.Set(kQrvF64, numbers.DataGet(), 2);
    EXPECT_EQ(numbers.ElementGet<double>(1), 2.5);

    const String texts[] = {u"a", u"bb", u"ccc", u"dddd"};
    ValueBufferVq strings(kQrvString, texts, 4);
    // The three strings move down by one inside the reused block, so the order matters: copying
    // from the last to the first would overwrite "ccc" with "dddd" before it was read.
    strings.Set(kQrvString, &strings.StringGet(1), 3);
    ASSERT_EQ(strings.CountGet(), 3);
    EXPECT_EQ(strings.StringGet(0).Compare(u"bb"), 0);
    EXPECT_EQ(strings.StringGet(2).Compare(u"dddd"), 0);
}

TEST_F(ValueBuffer, WriteBeginReusesStorage) {
    ValueBufferVq empty;
    EXPECT_EQ(empty.WriteBegin(kQrvF64, 0), nullptr);

    ValueBufferVq buffer(kQrvF64, kValues, 8);
    const void* storage = buffer.DataGet();
    // With storage held, a zero count still starts a write and returns that storage; the empty
    // buffer above has none to give and returns null.
    EXPECT_EQ(buffer.WriteBegin(kQrvF64, 0), storage);
    // Cut to the zero elements requested, although the block has room for eight.
    buffer.WriteEnd(3);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(buffer.DataGet(), storage);

    EXPECT_EQ(buffer.WriteBegin(kQrvF64, 6), storage);
    buffer.WriteEnd(6);
    EXPECT_EQ(buffer.CountGet(), 6);
    // The first fill is still the only allocation after two writes.
    EXPECT_EQ(Allocations(), 1u);

    // Too large for the held storage: new storage of exactly that count.
    void* grown = buffer.WriteBegin(kQrvF64, 9);
    ASSERT_NE(grown, nullptr);
    buffer.WriteEnd(9);
    EXPECT_EQ(buffer.CapacityGet(), 9);
    EXPECT_EQ(Frees(), 1u);
}

TEST_F(ValueBuffer, WriteAbortAfterReuseFreesTheStorage) {
    ValueBufferVq buffer(kQrvF64, kValues, 8);
    ASSERT_NE(buffer.WriteBegin(kQrvF64, 4), nullptr);
    // Aborting gives up the block even though it was there before the write, so capacity drops to
    // 0 and the next fill has to allocate.
    buffer.WriteAbort();
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(buffer.CapacityGet(), 0);
    EXPECT_EQ(buffer.DataGet(), nullptr);
    EXPECT_EQ(Frees(), 1u);
}

TEST_F(ValueBuffer, NegativeCountsActAsZero) {
    ValueBufferVq buffer(kQrvF64, kValues, 8);
    const void* storage = buffer.DataGet();

    // Empties the buffer but keeps its block and capacity, ready for the next fill.
    buffer.Set(kQrvF64, kValues, -3);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(buffer.DataGet(), storage);
    EXPECT_EQ(buffer.CapacityGet(), 8);

    // Starts a write of zero elements, so ending it with 8 still publishes none.
    EXPECT_EQ(buffer.WriteBegin(kQrvF64, -1), storage);
    buffer.WriteEnd(8);
    EXPECT_EQ(buffer.CountGet(), 0);

    ASSERT_EQ(buffer.WriteBegin(kQrvF64, 8), storage);
    buffer.WriteEnd(-1);
    EXPECT_EQ(buffer.CountGet(), 0);

    buffer.Set(kQrvF64, kValues, 8);
    buffer.Truncate(-1);
    EXPECT_EQ(buffer.CountGet(), 0);
    // Counts are clamped, but a negative index is an error.
    EXPECT_EQ(BareCode([&] { buffer.ElementGet<double>(-1); }), cErrOutOfRange);

    ValueBufferVq other;
    other.Set(kQrvF32, kFloats, -3);
    EXPECT_EQ(other.TypeGet(), kQrvF32);
    EXPECT_EQ(other.CountGet(), 0);
    EXPECT_EQ(other.DataGet(), nullptr);
    // The one allocation is that of the first buffer; setting a type with a negative count asked
    // for no storage.
    EXPECT_EQ(Allocations(), 1u);
}

TEST_F(ValueBuffer, Truncate) {
    ValueBufferVq buffer(kQrvF64, kValues, 8);
    // Truncating can only shorten: 20 leaves the 8 values, 3 drops five of them, and the capacity
    // stays the same.
    buffer.Truncate(20);
    EXPECT_EQ(buffer.CountGet(), 8);
    buffer.Truncate(3);
    EXPECT_EQ(buffer.CountGet(), 3);
    EXPECT_EQ(buffer.CapacityGet(), 8);
    ASSERT_NE(buffer.WriteBegin(kQrvF64, 2), nullptr);
    // Shortening is refused with an error while a write runs, and the write can still be ended
    // normally afterwards.
    EXPECT_EQ(BareCode([&] { buffer.Truncate(1); }), cErrInternal);
    buffer.WriteEnd(2);
}

TEST_F(ValueBuffer, SwapWithArrayMovesStorage) {
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 3);
    const void* storage = array.DataGet();
    ValueBufferVq buffer(kQrvF32, kFloats, 5);
    const std::uint64_t allocations = Allocations();

    // The blocks change places without copying. An array keeps no separate capacity, so the buffer
    // takes the array's count of 3 as its capacity.
    buffer.Swap(array);
    EXPECT_EQ(buffer.CountGet(), 3);
    EXPECT_EQ(buffer.CapacityGet(), 3);
    EXPECT_EQ(buffer.DataGet(), storage);
    EXPECT_EQ(array.TypeGet(), kQrvF32);
    EXPECT_EQ(array.CountGet(), 5);
    EXPECT_EQ(Allocations(), allocations);
    EXPECT_EQ(Frees(), 0u);
}

TEST_F(ValueBuffer, CopiesAndDestruction) {
    ValueBufferVq buffer;
    buffer = String(u"text");
    EXPECT_EQ(buffer.StringGet().Compare(u"text"), 0);
    ValueBufferVq copy(buffer);
    EXPECT_NE(copy.DataGet(), buffer.DataGet());
    // Self-assignment must leave the text intact even though source and target share one block.
    copy = copy;
    EXPECT_EQ(copy.StringGet().Compare(u"text"), 0);
    buffer = copy;
    EXPECT_EQ(buffer.StringGet().Compare(u"text"), 0);

    // A buffer destroyed in the middle of a write releases its storage.
    const std::uint64_t live = host.StatsGet().liveBlocks;
    {
        ValueBufferVq writing;
        ASSERT_NE(writing.WriteBegin(kQrvF64, 4), nullptr);
        // A copy made during a write sees neither type nor values.
        ValueBufferVq seen(writing);
        EXPECT_EQ(seen.CountGet(), 0);
        EXPECT_EQ(seen.TypeGet(), 0u);
    }
    EXPECT_EQ(host.StatsGet().liveBlocks, live);
}

TEST_F(ValueBuffer, AttachForeignStorage) {
    double foreign[4] = {1.0, 2.0, 3.0, 4.0};
    // The last argument is the capacity. The 1 given is below the count of 2, so it is raised to
    // 2.
    ValueBufferVq buffer(kQrvF64, 2, foreign, false, 1);
    EXPECT_EQ(buffer.CapacityGet(), 2);
    // Writes into the caller's array itself, because attached storage is reused like any other.
    buffer.Set(kQrvF64, kValues, 2);  // reused in place
    EXPECT_EQ(foreign[0], 1.5);
    buffer.Clear();
    EXPECT_EQ(Frees(), 0u);

    void* owned = HostMemoryAlloc(kQrvF64, 4);
    ASSERT_TRUE(buffer.Attach(kQrvF64, 2, owned, true, 4));
    EXPECT_EQ(buffer.CapacityGet(), 4);
    // Succeeds once; a second call finds nothing owned. The Clear that follows therefore does not
    // free the block, which stays valid and can be attached again.
    EXPECT_TRUE(buffer.OwnershipRelease());
    EXPECT_FALSE(buffer.OwnershipRelease());
    buffer.Clear();
    EXPECT_EQ(Frees(), 0u);
    // A capacity of 0 is accepted beside a count of 4, and ownership returns to the buffer.
    ASSERT_TRUE(buffer.Attach(kQrvF64, 4, owned, true, 0));
    ASSERT_NE(buffer.WriteBegin(kQrvF64, 1), nullptr);
    // While a write runs, neither a new block nor a release of ownership is accepted. The buffer
    // still owns its block, and aborting frees it exactly once.
    EXPECT_FALSE(buffer.Attach(kQrvF64, 1, foreign, false, 1));
    EXPECT_FALSE(buffer.OwnershipRelease());
    buffer.WriteAbort();
    EXPECT_EQ(Frees(), 1u);
}

}  // namespace
}  // namespace DataCache::testing
