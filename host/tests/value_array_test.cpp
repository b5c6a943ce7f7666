/*
 * Exercises ValueArrayVq, a typed container whose storage comes from a host, against a test host
 * that counts blocks and can refuse them. Values enter by copying with Set or assignment, by
 * adopting or attaching existing storage, or by writing straight into storage between WriteBegin
 * and WriteEnd or WriteAbort. Comparing allocations with frees shows that storage is released
 * exactly when the array owns it. The last test runs without a host.
 */
#include "host/value_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>

#include "foundation/string_base.h"
#include "host/host_object.h"
#include "host/named_value.h"
#include "host/tests/value_test_host.h"
#include "host/value_buffer.h"
#include "host/value_record.h"
#include "platform/alloc.h"

namespace DataCache::testing {
namespace {

using oq::rgo::String;

class ValueArray : public ValueTest {};

const double kValues[] = {1.5, 2.5, 3.5, 4.5, 5.5};

TEST_F(ValueArray, WriteHidesValuesUntilEnded) {
    // The pair is the count given to WriteEnd and the count expected: 4 of 10 stays 4, while 20 is
    // cut to the 10 elements that were reserved.
    for (const auto& [end, expected] : {std::pair{4, 4}, std::pair{20, 10}}) {
        ValueArrayVq array;
        void* storage = array.WriteBegin(kQrvF64, 10);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(array.CountGet(), 0);
        EXPECT_EQ(array.TypeGet(), 0u);
        EXPECT_EQ(array.DataGet(), nullptr);
        // Readers and writers of the container see nothing while the write runs.
        EXPECT_EQ(array.WriteBegin(kQrvF64, 3), nullptr);
        // Ignored while a write runs. Otherwise it would replace the storage being filled, and
        // element 0 would not be 7.0 at the end.
        array.Set(kQrvF64, kValues, 2);
        EXPECT_EQ(ValueArrayVq(array).CountGet(), 0);
        static_cast<double*>(storage)[0] = 7.0;
        // Publishes the type, the count and the very storage that WriteBegin returned, with no
        // copy.
        array.WriteEnd(end);
        EXPECT_EQ(array.CountGet(), expected);
        EXPECT_EQ(array.TypeGet(), kQrvF64);
        EXPECT_EQ(array.DataGet(), storage);
        EXPECT_EQ(array.ElementGet<double>(0), 7.0);
    }
}

TEST_F(ValueArray, WriteBeginOfNothingGivesNull) {
    ValueArrayVq array;
    EXPECT_EQ(array.WriteBegin(kQrvF64, 0), nullptr);
    EXPECT_EQ(array.WriteBegin(kQrvF64, -1), nullptr);
    EXPECT_EQ(array.WriteBegin(10, 4), nullptr);
    EXPECT_EQ(array.WriteBegin(15, 4), nullptr);
    // Unusable tags and counts are rejected before the host is asked for anything.
    EXPECT_EQ(host.StatsGet().allocCalls, 0u);
}

TEST_F(ValueArray, WriteBeginRefusedLeavesValues) {
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 3);
    // Refuses the next host allocation. The old storage must not be given up until the new one is
    // there, so the three values survive. Set behaves differently: when refused, it leaves the
    // array empty.
    host.FailNth(1);
    EXPECT_EQ(array.WriteBegin(kQrvF64, 4), nullptr);
    EXPECT_EQ(array.CountGet(), 3);
    EXPECT_EQ(array.ElementGet<double>(2), 3.5);
}

TEST_F(ValueArray, WriteAbortEmpties) {
    ValueArrayVq array;
    array.Set(kQrvI32, kValues, 1);
    ASSERT_NE(array.WriteBegin(kQrvF64, 4), nullptr);
    // The value held before the write does not come back. Both blocks are released, the old one
    // and the unfinished one.
    array.WriteAbort();
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.TypeGet(), 0u);
    EXPECT_EQ(Frees(), Allocations());
    // Ending or aborting without a write does nothing.
    array.Set(kQrvF64, kValues, 2);
    // No write is running, so this must not shorten the array to one element.
    array.WriteEnd(1);
    array.WriteAbort();
    EXPECT_EQ(array.CountGet(), 2);
}

TEST_F(ValueArray, SetCases) {
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 5);
    ASSERT_EQ(array.CountGet(), 5);

    array.Set(kQrvI32, nullptr, 4);  // no data: empty without a type
    EXPECT_EQ(array.TypeGet(), 0u);
    EXPECT_EQ(array.CountGet(), 0);

    array.Set(kQrvI32, kValues, 0);  // a type and no storage
    EXPECT_EQ(array.TypeGet(), kQrvI32);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.DataGet(), nullptr);

    array.Set(kQrvF64, kValues, 2);
    // Unlike tag 0, which clears, these tags leave type and values as they were.
    for (std::uint32_t ignored : {10u, 15u, 0xFFFFFFFFu}) {
        array.Set(ignored, kValues, 1);
        EXPECT_EQ(array.TypeGet(), kQrvF64);
        EXPECT_EQ(array.CountGet(), 2);
    }
    array.Set(kQrvNone, kValues, 2);  // tag 0 clears
    EXPECT_EQ(array.TypeGet(), 0u);
    EXPECT_EQ(array.DataGet(), nullptr);
    EXPECT_EQ(Frees(), Allocations());
}

TEST_F(ValueArray, SetWithNegativeCountKeepsOnlyTheType) {
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 2);
    const std::uint64_t calls = host.StatsGet().allocCalls;
    // Acts as a count of zero: the type is kept, the old storage goes, and the host gets no
    // request.
    array.Set(kQrvF64, kValues, -3);
    EXPECT_EQ(array.TypeGet(), kQrvF64);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.DataGet(), nullptr);
    EXPECT_EQ(host.StatsGet().allocCalls, calls);

    // The constructor that takes over storage clamps a negative count to zero in the same way.
    ValueArrayVq adopted(kQrvF64, -2, nullptr, true);
    EXPECT_EQ(adopted.CountGet(), 0);
    EXPECT_EQ(adopted.TypeGet(), kQrvF64);
}

TEST_F(ValueArray, SetRefusedByHostLeavesEmpty) {
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 2);
    host.FailNth(1);
    // The old values are not restored after a refusal; type, count and storage are all gone.
    array.Set(kQrvF64, kValues, 3);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.TypeGet(), 0u);
    EXPECT_EQ(array.DataGet(), nullptr);
}

TEST_F(ValueArray, SetFromOwnStorageShifts) {
    ValueArrayVq numbers;
    numbers.Set(kQrvF64, kValues, 5);
    // The source lies inside the array's own block, so the elements must be read before that block
    // is released or overwritten. Elements 1 to 4 become 0 to 3.
    numbers.Set(kQrvF64, static_cast<const double*>(numbers.DataGet()) + 1, 4);
    ASSERT_EQ(numbers.CountGet(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers.ElementGet<double>(i), kValues[i + 1]);

    const String texts[] = {u"a", u"bb", u"ccc"};
    ValueArrayVq strings;
    strings.Set(kQrvString, texts, 3);
    // The same overlap with strings, where releasing first would destroy the source texts
    // themselves.
    strings.Set(kQrvString, &strings.StringGet(1), 2);
    ASSERT_EQ(strings.CountGet(), 2);
    EXPECT_EQ(strings.StringGet(0).Compare(u"bb"), 0);
    EXPECT_EQ(strings.StringGet(1).Compare(u"ccc"), 0);
}

TEST_F(ValueArray, StringSetFailingMidwayLeavesEmpty) {
    const String texts[] = {u"first text", u"second text", u"third text"};
    ValueArrayVq array;
    array.Set(kQrvF64, kValues, 2);
    // The host's three empty strings take three allocations; the second assigned text fails.
    oq::platform::fault::AllocFailNth(5);
    EXPECT_THROW(array.Set(kQrvString, texts, 3), std::bad_alloc);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.TypeGet(), 0u);
    // Neither the half-filled string block nor the old block of doubles may stay behind.
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
}

TEST_F(ValueArray, CopiesAndStrings) {
    ValueArrayVq text;
    text = u"wide";
    EXPECT_EQ(text.TypeGet(), kQrvString);
    EXPECT_EQ(text.StringGet().Compare(u"wide"), 0);
    text = "narrow";
    EXPECT_EQ(text.StringGet().Compare(u"narrow"), 0);
    // A null text is stored as one empty string, not as an array without elements.
    text = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(text.CountGet(), 1);
    EXPECT_TRUE(text.StringGet().IsEmpty());
    text = String(u"string");

    // The copy gets storage of its own, so the two arrays can change independently.
    ValueArrayVq copy(text);
    EXPECT_NE(copy.DataGet(), text.DataGet());
    EXPECT_EQ(copy.StringGet().Compare(u"string"), 0);
    // Self-assignment must not release the text before copying it.
    copy = copy;
    EXPECT_EQ(copy.StringGet().Compare(u"string"), 0);

    ValueArrayVq typed;
    typed.Set(kQrvI16, nullptr, 0);
    ValueArrayVq typedCopy(typed);
    EXPECT_EQ(typedCopy.TypeGet(), kQrvI16);
    EXPECT_EQ(typedCopy.CountGet(), 0);
}

TEST_F(ValueArray, StringGetErrors) {
    ValueArrayVq numbers;
    numbers.Set(kQrvI32, kValues, 1);
    EXPECT_EQ(BareCode([&] { numbers.StringGet(); }), cErrWrongType);
    ValueArrayVq empty;
    empty.Set(kQrvString, nullptr, 0);
    EXPECT_EQ(BareCode([&] { empty.StringGet(); }), cErrOutOfRange);
    // Type and count are valid here but there is no block, which is reported with its own code
    // instead of being read through a null pointer.
    ValueArrayVq noStorage(kQrvString, 1, nullptr, true);
    EXPECT_EQ(BareCode([&] { noStorage.StringGet(); }), cErrNoStorage);
    ValueArrayVq text;
    text = u"x";
    EXPECT_EQ(BareCode([&] { text.StringGet(-1); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { text.StringGet(1); }), cErrOutOfRange);
}

TEST_F(ValueArray, AdoptTakesStorageWithoutCopy) {
    void* storage = HostMemoryAlloc(kQrvF64, 3);
    ASSERT_NE(storage, nullptr);
    {
        // The final true hands over ownership: the array uses this block directly and frees it
        // when the scope ends.
        ValueArrayVq array(kQrvF64, 3, storage, true);
        EXPECT_EQ(array.DataGet(), storage);
        EXPECT_EQ(array.CountGet(), 3);
    }
    EXPECT_EQ(Frees(), 1u);
}

TEST_F(ValueArray, ClearForgetsStorageNotOwned) {
    double values[2] = {1.0, 2.0};
    ValueArrayVq array;
    // Attached this way the block stays with the caller. Clear only forgets it; a free would hit a
    // local array.
    ASSERT_TRUE(array.Attach(kQrvF64, 2, values));
    EXPECT_EQ(array.ElementGet<double>(1), 2.0);
    array.Clear();
    EXPECT_EQ(Frees(), 0u);
    // Bit 1 is gone: the next storage is owned and released.
    array.Set(kQrvF64, values, 2);
    array.Clear();
    EXPECT_EQ(Frees(), 1u);
}

TEST_F(ValueArray, SwapExchangesFields) {
    ValueArrayVq a;
    ValueArrayVq b;
    a.Set(kQrvF64, kValues, 3);
    b = u"text";
    const void* aData = a.DataGet();
    // Exchanges the storage pointers with type and count, so b now holds the block that a had.
    a.swap(b);
    EXPECT_EQ(b.DataGet(), aData);
    EXPECT_EQ(b.CountGet(), 3);
    EXPECT_EQ(a.StringGet().Compare(u"text"), 0);
}

// A plain test without the fixture. Only operations that need storage require a host, so zero
// counts and empty containers work, and the first single value fails.
TEST(ValueArrayNoHost, EmptyContainersNeedNoHost) {
    HostInterfaceReset();
    EXPECT_NO_THROW({
        ValueArrayVq array;
        array.Set(kQrvF64, kValues, 0);
        array.Clear();
        ValueBufferVq buffer;
        buffer.Set(kQrvF64, kValues, 0);
        buffer.Truncate(0);
        ValueRecordVq record;
        NamedValueVq named(String(u"n"), 1, 1, kQrvI32);
    });
    ValueArrayVq array;
    EXPECT_EQ(BareCode([&] { array.Set(kQrvF64, kValues, 1); }), cErrUnavailable);
}

}  // namespace
}  // namespace DataCache::testing
