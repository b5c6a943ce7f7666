// The element operations that complete the containers: typed and converting getters,
// single-value assignment, addresses and copy-out, ranges, and equality.
#include "host/value_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/string_base.h"
#include "foundation/timestamp.h"
#include "host/tests/value_test_host.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "testhost/instance.h"
#include "testhost/root_model.h"

namespace DataCache::testing {
namespace {

using oq::rgo::String;

// Adds nothing to the base fixture; it gives the tests their group name, and with it the stored
// host and the accounting of ValueTest.
class ValueElements : public ValueTest {};

// The tag comes from T, so the literals decide the container's type: ArrayOf({1.0}) holds doubles
// and ArrayOf({1.0f}) floats. Name T explicitly where the integer width matters, as in
// ArrayOf<std::int64_t>({-1, 300}). An empty list gives a typed array with a count of 0.
template <class T>
ValueArrayVq ArrayOf(std::initializer_list<T> values) {
    ValueArrayVq array;
    array.Set(kQrvTagOf<T>, values.begin(), static_cast<std::int32_t>(values.size()));
    return array;
}

TEST_F(ValueElements, SingleValuesOfEveryTag) {
    ValueArrayVq array;
    // One array takes all the values in turn, so each ValueSet must also replace the tag and the
    // count left by the value before it. T is deduced from the argument, which is why the calls
    // spell out exact widths.
    const auto check = [&](auto value) {
        using T = decltype(value);
        array.ValueSet(value);
        EXPECT_EQ(array.TypeGet(), kQrvTagOf<T>);
        EXPECT_EQ(array.CountGet(), 1);
        EXPECT_EQ(array.ElementGet<T>(), value);
    };
    check(std::uint8_t{200});
    check(std::int16_t{-300});
    check(std::int32_t{-70000});
    // 2^40 does not fit 32 bits, so a path that narrowed the value would read back something else.
    check(std::int64_t{1} << 40);
    // 0.25, 0.125 and 0.5 are exact in binary, which makes a plain equality check reliable here.
    check(0.25f);
    check(0.125);
    check(oq::rgo::Timestamp(12, 0.5));
    check(std::uint64_t{0xFFFFFFFFFFFFFFFFu});
    check(std::uint32_t{0xFFFFFFFFu});
    check(std::uint16_t{65535});
    check(std::int8_t{-5});
    // The cast selects the reference overload; a bare nullptr carries no type to choose one by.
    array.ValueSet(static_cast<IPluginInstanceVq*>(nullptr));
    EXPECT_EQ(array.ReferenceGet(), nullptr);
    array.ValueSet(u"wide");
    EXPECT_EQ(array.StringGet().Compare(u"wide"), 0);
    // Narrow text is read back through the same wide StringGet, so it must have been widened when
    // it was stored.
    array.ValueSet("narrow");
    EXPECT_EQ(array.StringGet().Compare(u"narrow"), 0);
    array.ValueSet(String(u"string"));
    EXPECT_EQ(array.StringGet().Compare(u"string"), 0);
    // The array holds a string at this point: a typed getter refuses another tag and does not
    // convert. The converting getters are tested separately below.
    EXPECT_EQ(BareCode([&] { array.TimeGet(); }), cErrWrongType);
}

TEST_F(ValueElements, ConvertingGetters) {
    // Each element stands for one case: a negative fraction, values beyond the integer ranges on
    // both sides, NaN, and a fraction just above the uint16 maximum.
    const ValueArrayVq doubles = ArrayOf({-2.75, 1e300, -1e300, std::nan(""), 65535.9});
    // Conversion truncates toward zero: -2.75 gives -2, where rounding down would give -3.
    EXPECT_EQ(doubles.ConvertedGet<std::int32_t>(0), -2);
    EXPECT_EQ(doubles.ConvertedGet<std::int32_t>(1), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(doubles.ConvertedGet<std::int32_t>(2), std::numeric_limits<std::int32_t>::min());
    // NaN has no integer value and is defined to give 0.
    EXPECT_EQ(doubles.ConvertedGet<std::int32_t>(3), 0);
    // A negative double stops at the lower bound of an unsigned type, so -2.75 gives 0 and not a
    // wrapped 254.
    EXPECT_EQ(doubles.ConvertedGet<std::uint8_t>(0), 0);
    EXPECT_EQ(doubles.ConvertedGet<std::uint64_t>(1), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(doubles.ConvertedGet<std::int64_t>(2), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(doubles.ConvertedGet<std::uint16_t>(4), 65535);
    EXPECT_EQ(doubles.ConvertedGet<std::int8_t>(1), 127);
    // For a floating target, overflow becomes infinity, not the largest finite float.
    EXPECT_EQ(doubles.ConvertedGet<float>(1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(doubles.ConvertedGet<float>(0), -2.75f);
    // NaN compares unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(doubles.ConvertedGet<double>(3)));

    const ValueArrayVq floats = ArrayOf({3e38f, -0.5f});
    EXPECT_EQ(floats.ConvertedGet<std::int64_t>(0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(floats.ConvertedGet<std::int16_t>(1), 0);

    // Integer sources wrap where floating ones saturate: 300 as a byte is 300 - 256 = 44, while
    // 1e300 as an int8 above is 127.
    const ValueArrayVq integers = ArrayOf<std::int64_t>({-1, 300});
    EXPECT_EQ(integers.ConvertedGet<double>(0), -1.0);
    EXPECT_EQ(integers.ConvertedGet<std::uint8_t>(1), 44);  // the usual modular conversion
    EXPECT_EQ(ArrayOf<std::uint8_t>({250}).ConvertedGet<std::int32_t>(), 250);

    // Five elements have the indices 0 to 4, so 5 is the first one refused.
    EXPECT_EQ(BareCode([&] { doubles.ConvertedGet<double>(5); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { doubles.ConvertedGet<double>(-1); }), cErrOutOfRange);
    ValueArrayVq text;
    // Text is not parsed, even when it looks like a number.
    text = u"1";
    EXPECT_EQ(BareCode([&] { text.ConvertedGet<double>(); }), cErrWrongType);
    // This constructor makes an array that claims one element but has a null data pointer. Index 0
    // is within the count, so the error comes from the missing storage.
    ValueArrayVq noStorage(kQrvF64, 1, nullptr, true);
    EXPECT_EQ(BareCode([&] { noStorage.ConvertedGet<double>(); }), cErrInvalidState);
}

TEST_F(ValueElements, AddressAndCopyOut) {
    ValueArrayVq array = ArrayOf({1.0, 2.0, 3.0});
    // The offset is scaled by the element size: index 2 of doubles lies 16 bytes after the start.
    EXPECT_EQ(array.ElementAddress(2), static_cast<double*>(array.DataGet()) + 2);
    // The address one past the last element is refused too, so this call cannot supply an end
    // pointer.
    EXPECT_EQ(BareCode([&] { array.ElementAddress(3); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { array.ElementAddress(-1); }), cErrOutOfRange);
    double out[4] = {};
    // The second argument is the room in the target. The smaller of room and count is copied and
    // returned, here 3 of 4.
    EXPECT_EQ(array.ElementsCopyOut(out, 4), 3);
    EXPECT_EQ(out[2], 3.0);
    // Negative room copies nothing and is not an error, unlike a negative index.
    EXPECT_EQ(array.ElementsCopyOut(out, -1), 0);

    // Tag 10 has a byte size of 0 in the type tables, so no offset can be computed. The data
    // pointer is null as well, which shows that the type is checked before the storage.
    ValueArrayVq odd(10, 2, nullptr, true);
    EXPECT_EQ(BareCode([&] { odd.ElementAddress(0); }), cErrUnsupportedType);
    // A count without storage: no address to offset from.
    ValueArrayVq noStorage(kQrvF64, 2, nullptr, true);
    EXPECT_EQ(BareCode([&] { noStorage.ElementAddress(1); }), cErrNoStorage);

    ValueArrayVq strings;
    strings = u"kept";
    // For strings the target is an array of constructed String objects, not raw memory.
    String target[1];
    EXPECT_EQ(strings.ElementsCopyOut(target, 1), 1);
    EXPECT_EQ(target[0].Compare(u"kept"), 0);
}

TEST_F(ValueElements, RangeCopy) {
    const ValueArrayVq source = ArrayOf<std::int32_t>({1, 2, 3, 4, 5});
    ValueArrayVq target;
    // The arguments are a start index and a count: 1 and 3 select the values 2, 3 and 4.
    source.RangeCopy(1, 3, target);
    EXPECT_EQ(target.CountGet(), 3);
    EXPECT_EQ(target.ElementGet<std::int32_t>(0), 2);
    // A count beyond the end is cut to what remains: from index 3 that is 4 and 5. The target's
    // earlier three elements are replaced, not appended to.
    source.RangeCopy(3, 10, target);
    EXPECT_EQ(target.CountGet(), 2);
    EXPECT_EQ(target.ElementGet<std::int32_t>(1), 5);
    // A start equal to the count is a valid empty range. It resets the target to tag 0 and does
    // not leave an empty int32 array.
    source.RangeCopy(5, 1, target);
    EXPECT_EQ(target.CountGet(), 0);
    EXPECT_EQ(target.TypeGet(), 0u);

    // One past that position is an error, so the valid starts run from 0 to the count inclusive.
    EXPECT_EQ(BareCode([&] { source.RangeCopy(6, 1, target); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { source.RangeCopy(-1, 1, target); }), cErrOutOfRange);
    // The source may not be its own target.
    ValueArrayVq self = ArrayOf<std::int32_t>({1});
    EXPECT_EQ(BareCode([&] { self.RangeCopy(0, 1, self); }), cErrInternal);
}

TEST_F(ValueElements, ReplaceAt) {
    const ValueArrayVq tail = ArrayOf<std::int32_t>({8, 9});
    ValueArrayVq array = ArrayOf<std::int32_t>({1, 2, 3});
    // Kept only for comparison with the address after the call; it must not be read through once
    // the storage has been replaced.
    const void* before = array.DataGet();
    // Writing two elements at index 2 overwrites the 3 and extends the array by one: {1, 2, 8, 9}.
    array.ReplaceAt(2, tail);
    EXPECT_NE(array.DataGet(), before);
    ASSERT_EQ(array.CountGet(), 4);
    EXPECT_EQ(array.ElementGet<std::int32_t>(1), 2);
    EXPECT_EQ(array.ElementGet<std::int32_t>(3), 9);
    // The elements end at index 2, inside the array, so the count stays 4 and the result is {8, 9,
    // 8, 9}.
    array.ReplaceAt(0, tail);
    EXPECT_EQ(array.CountGet(), 4);
    EXPECT_EQ(array.ElementGet<std::int32_t>(1), 9);

    ValueBufferVq buffer;
    const std::int32_t values[] = {1, 2, 3, 4};
    buffer.Set(kQrvI32, values, 4);
    // Lowers the count to 1 but keeps the capacity of 4, which gives the next replacement its
    // room.
    buffer.Truncate(1);
    ValueBufferVq source;
    source.Set(kQrvI32, values + 2, 2);
    const void* held = buffer.DataGet();
    // The position equals the count, so this appends: 1 + 2 = 3 elements, {1, 3, 4}.
    buffer.ReplaceAt(1, source);  // fits the capacity: in place
    EXPECT_EQ(buffer.DataGet(), held);
    EXPECT_EQ(buffer.CountGet(), 3);
    EXPECT_EQ(buffer.ElementGet<std::int32_t>(2), 4);
    // 3 + 2 = 5 exceeds the capacity of 4. The new capacity is exactly 5, with no reserve for
    // later growth.
    buffer.ReplaceAt(3, source);  // beyond it: new storage
    EXPECT_EQ(buffer.CountGet(), 5);
    EXPECT_EQ(buffer.CapacityGet(), 5);
    EXPECT_EQ(buffer.ElementGet<std::int32_t>(4), 4);

    // An untyped empty source changes nothing and is not reported as a type mismatch, although its
    // tag differs from int32.
    ValueArrayVq empty;
    array.ReplaceAt(1, empty);
    EXPECT_EQ(array.CountGet(), 4);
    // Index 4 would be the end of the array; 5 would leave a gap and is refused.
    EXPECT_EQ(BareCode([&] { array.ReplaceAt(5, tail); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { array.ReplaceAt(-1, tail); }), cErrOutOfRange);
    EXPECT_EQ(BareCode([&] { array.ReplaceAt(0, array); }), cErrInternal);
    EXPECT_EQ(BareCode([&] { array.ReplaceAt(0, ArrayOf({1.0})); }), cErrWrongType);
    // Makes the next host allocation fail. The two elements would fit into the four present, so
    // the error shows that an array allocates even then, unlike the buffer above. The failed call
    // leaves the count as it was.
    host.FailNth(1);
    EXPECT_EQ(BareCode([&] { array.ReplaceAt(0, tail); }), cErrOutOfMemory);
    EXPECT_EQ(array.CountGet(), 4);
}

TEST_F(ValueElements, FloatEquality) {
    const float next = std::nextafter(1.0f, 2.0f);
    const double inf = std::numeric_limits<double>::infinity();
    // The rows fit a comparison of bit patterns that tolerates one step. 1.0f equals its direct
    // neighbour but not 1.0f + 1e-6f, about eight steps away, and 2.220446049250313e-16 is one
    // step of a double at 1.0. By the same rule 0.0 differs from -0.0, and two quiet NaNs with
    // neighbouring payloads are equal. A different count or tag is unequal whatever the values
    // are.
    const struct {
        ValueArrayVq a;
        ValueArrayVq b;
        bool equal;
    } rows[] = {
        {ArrayOf({0.0}), ArrayOf({-0.0}), false},
        {ArrayOf({std::nan("")}), ArrayOf({std::nan("1")}), true},
        {ArrayOf({std::numeric_limits<double>::quiet_NaN()}),
         ArrayOf({std::numeric_limits<double>::signaling_NaN()}), false},
        {ArrayOf({inf}), ArrayOf({-inf}), false},
        {ArrayOf({inf}), ArrayOf({inf}), true},
        {ArrayOf({1.0f}), ArrayOf({next}), true},
        {ArrayOf({1.0f}), ArrayOf({1.0f + 1e-6f}), false},
        {ArrayOf({1.0}), ArrayOf({1.0 + 2.220446049250313e-16}), true},
        {ArrayOf({std::numeric_limits<double>::min()}),
         ArrayOf({std::numeric_limits<double>::denorm_min()}), false},
        {ArrayOf({1.0, 2.0}), ArrayOf({1.0}), false},
        {ArrayOf({1.0}), ArrayOf({1.0f}), false},
    };
    for (const auto& row : rows) EXPECT_EQ(row.a.IsEqual(row.b), row.equal);
}

TEST_F(ValueElements, OtherEquality) {
    ValueArrayVq a = ArrayOf<std::int32_t>({1, 2});
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_TRUE(a.IsEqual(ArrayOf<std::int32_t>({1, 2})));
    EXPECT_FALSE(a.IsEqual(ArrayOf<std::int32_t>({1, 3})));
    ValueArrayVq typedEmpty;
    // A null pointer is accepted together with a count of 0, and the result still carries the
    // int32 tag.
    typedEmpty.Set(kQrvI32, nullptr, 0);
    EXPECT_TRUE(typedEmpty.IsEqual(ArrayOf<std::int32_t>({})));
    ValueArrayVq x;
    ValueArrayVq y;
    // String elements compare exactly, including case.
    x = u"Text";
    y = u"text";
    EXPECT_FALSE(x.IsEqual(y));
    y = u"Text";
    EXPECT_TRUE(x.IsEqual(y));
    EXPECT_TRUE(
        ArrayOf({oq::rgo::Timestamp(5, 0.5)}).IsEqual(ArrayOf({oq::rgo::Timestamp(5, 0.5)})));
    // Both arrays agree in tag, count and null storage, yet compare unequal: for a tag without an
    // element comparison, false does not mean that a difference was found.
    ValueArrayVq odd(10, 1, nullptr, true);
    ValueArrayVq odd2(10, 1, nullptr, true);
    EXPECT_FALSE(odd.IsEqual(odd2));
}

TEST_F(ValueElements, References) {
    testhost::RootModel model;
    DataCache::IEntityVq* channel = model->EntityCreate(u"Channel", nullptr, 0);
    DataCache::IEntityVq* group = model->EntityCreate(u"Group", nullptr, 0);
    // a and b are separate objects with the same id and entity. other differs from them only in
    // its entity and eight only in its id, so each comparison below isolates one property.
    testhost::Instance* a = testhost::Instance::Create(7, channel);
    testhost::Instance* b = testhost::Instance::Create(7, channel);
    testhost::Instance* other = testhost::Instance::Create(7, group);
    testhost::Instance* eight = testhost::Instance::Create(8, channel);
    {
        // The null in the second slot also tests null against null, and null against an instance
        // in the case called missing.
        IPluginInstanceVq* const first[] = {a, nullptr};
        IPluginInstanceVq* const same[] = {b, nullptr};
        IPluginInstanceVq* const otherEntity[] = {other, nullptr};
        IPluginInstanceVq* const otherId[] = {eight, nullptr};
        IPluginInstanceVq* const missing[] = {a, a};
        ValueArrayVq array;
        array.Set(kQrvReference, first, 2);
        // Compares the fixed array, as the left side, with a fresh one built from two pointers.
        const auto equal = [&](IPluginInstanceVq* const* values) {
            ValueArrayVq compared;
            compared.Set(kQrvReference, values, 2);
            return array.IsEqual(compared);
        };
        EXPECT_TRUE(equal(first));
        EXPECT_TRUE(equal(same));
        EXPECT_FALSE(equal(otherEntity));
        EXPECT_FALSE(equal(otherId));
        EXPECT_FALSE(equal(missing));
        EXPECT_EQ(array.ReferenceGet(0), a);
        // Copies hold plain pointers: no reference is taken or released.
        EXPECT_EQ(a->RefsGet(), 1u);
    }
    // Each non-null element is released once.
    IPluginInstanceVq* const owned[] = {a, nullptr, b, other, eight};
    ValueBufferVq buffer;
    buffer.Set(kQrvReference, owned, 5);
    // A second reference keeps a alive through the release below: its count goes from 1 to 2 and
    // back to 1, while the other three instances drop to 0 and are destroyed.
    a->AddRef();
    // The buffer is emptied along with the release, so it keeps no pointer to a destroyed
    // instance.
    buffer.ReferencesRelease();
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(a->RefsGet(), 1u);
    EXPECT_EQ(testhost::Instance::AliveCount(), 1u);
    // Gives back the reference that kept a alive; without this the instance would outlive the
    // test.
    a->Release();
}

}  // namespace
}  // namespace DataCache::testing
