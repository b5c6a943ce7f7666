/*
 * Checks two holders of values: a record, which ties values to an attribute, a start index and a
 * count, and a named value, which ties them to a name. Copies of either must own separate storage,
 * while a swap moves the storage across. Several tests end by asking the host for live blocks, so
 * that a copy or an unfinished write left behind shows up.
 */
#include "host/value_record.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/named_value.h"
#include "host/tests/value_test_host.h"

namespace DataCache::testing {
namespace {

using oq::rgo::String;

class ValueRecord : public ValueTest {};

// The record never calls its attribute, so any address serves as one.
IAttributeVq* FakeAttribute() {
    static int storage;
    return reinterpret_cast<IAttributeVq*>(&storage);
}

TEST_F(ValueRecord, DefaultsAndStartIndex) {
    ValueRecordVq record;
    EXPECT_EQ(record.CountGet(), 0);
    EXPECT_EQ(record.StartIndexGet(), 0);
    EXPECT_EQ(BareCode([&] { record.AttributeGet(); }), cErrInvalidState);
    // The constructor takes a start counted from 1 and the getter returns an index counted from 0:
    // 5 gives 4. A start of 0 or below is held at index 0.
    for (const auto& [start, index] :
         {std::pair{1, 0}, std::pair{5, 4}, std::pair{0, 0}, std::pair{-7, 0}}) {
        EXPECT_EQ(ValueRecordVq(FakeAttribute(), start, 3).StartIndexGet(), index) << start;
    }
}

TEST_F(ValueRecord, CopyNeedsAnAttribute) {
    // A record without an attribute can hold values but cannot be the source of a copy, neither by
    // construction nor by assignment.
    ValueRecordVq orphan;
    orphan.ValuesGet() = u"value";
    EXPECT_EQ(BareCode([&] { ValueRecordVq copy(orphan); }), cErrInvalidState);
    ValueRecordVq target(FakeAttribute(), 2, 2);
    EXPECT_EQ(BareCode([&] { target = orphan; }), cErrInvalidState);

    // The count of 9 is the record's own number; it is copied as given although one value is
    // stored.
    ValueRecordVq source(FakeAttribute(), 3, 9);
    source.ValuesGet() = u"value";
    ValueRecordVq copy(source);
    EXPECT_EQ(copy.AttributeGet(), FakeAttribute());
    EXPECT_EQ(copy.StartIndexGet(), 2);
    EXPECT_EQ(copy.CountGet(), 9);
    EXPECT_EQ(copy.ValuesGet().StringGet().Compare(u"value"), 0);
    EXPECT_NE(copy.ValuesGet().DataGet(), source.ValuesGet().DataGet());

    // A source assigns a fresh record into the caller's, then fills the values.
    ValueRecordVq filled;
    filled = ValueRecordVq(FakeAttribute(), 4, 1);
    EXPECT_EQ(filled.StartIndexGet(), 3);
}

TEST_F(ValueRecord, RecordDestroyedInAWriteFreesValues) {
    {
        ValueRecordVq record(FakeAttribute(), 1, 4);
        // The write is left open on purpose: the record's destructor must also free a block that
        // was never committed.
        ASSERT_NE(record.ValuesGet().WriteBegin(kQrvF64, 4), nullptr);
    }
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
}

TEST_F(ValueRecord, NamedValues) {
    NamedValueVq plain;
    EXPECT_TRUE(plain.NameGet().IsEmpty());
    EXPECT_EQ(plain.ValueGet().TypeGet(), 0u);

    // The fourth argument sets only the type. No host block is taken until a value is assigned,
    // and the name takes none either.
    NamedValueVq typed(u"unit", 1, 1, kQrvString);
    EXPECT_EQ(typed.NameGet().Compare(u"unit"), 0);
    EXPECT_EQ(typed.ValueGet().TypeGet(), kQrvString);
    EXPECT_EQ(typed.ValueGet().CountGet(), 0);
    EXPECT_EQ(Allocations(), 0u);
    typed.ValueGet() = u"m/s";

    NamedValueVq copy(typed);
    EXPECT_NE(copy.ValueGet().DataGet(), typed.ValueGet().DataGet());
    EXPECT_EQ(copy.ValueGet().StringGet().Compare(u"m/s"), 0);

    NamedValueVq other(u"gain", 7, 8);
    const double gain = 2.5;
    other.ValueGet().Set(kQrvF64, &gain, 1);
    const void* gainData = other.ValueGet().DataGet();
    // The address check shows that the swap hands over the storage and does not copy the elements.
    copy.swap(other);
    EXPECT_EQ(copy.NameGet().Compare(u"gain"), 0);
    EXPECT_EQ(copy.ValueGet().DataGet(), gainData);
    EXPECT_EQ(other.NameGet().Compare(u"unit"), 0);

    plain = copy;
    EXPECT_EQ(plain.NameGet().Compare(u"gain"), 0);
    EXPECT_EQ(plain.ValueGet().ElementGet<double>(), 2.5);
}

TEST_F(ValueRecord, NamedValuesInAVector) {
    {
        oq::rgo::Vector<NamedValueVq> list;
        for (int i = 0; i < 5; ++i) {
            NamedValueVq value(u"name", 1, 1);
            value.ValueGet().ValueSet(std::int32_t{i});
            // The local value dies at the end of each pass, so the list must hold its own copy.
            list.PushBack(value);
        }
        EXPECT_EQ(list.Size(), 5u);
        EXPECT_EQ(list.At(4)->ValueGet().ElementGet<std::int32_t>(), 4);
        // Copying the vector copies each element's storage too; blocks shared by both lists would
        // be freed twice.
        const oq::rgo::Vector<NamedValueVq> copy(list);
        EXPECT_NE(copy.At(2)->ValueGet().DataGet(), list.At(2)->ValueGet().DataGet());
        EXPECT_EQ(copy.At(2)->ValueGet().ElementGet<std::int32_t>(), 2);
    }
    EXPECT_EQ(host.StatsGet().liveBlocks, 0u);
}

}  // namespace
}  // namespace DataCache::testing
