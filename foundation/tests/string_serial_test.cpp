// The serialised record of strings and the cursor functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/exception.h"
#include "foundation/string_base.h"
#include "foundation/string_serial.h"
#include "foundation/tests/expect_thrown.h"
#include "foundation/tests/string_test_util.h"

namespace oq::rgo {
namespace {

using exception::BufferOverflow;
using exception::DeserializationError;
using oq::rgo::testing::ExpectThrownAt;
using oq::rgo::testing::Text;
using Bytes = std::vector<std::uint8_t>;

// Sizes the buffer from FlattenedSize and requires the cursor to finish exactly at its end, so a
// size that disagrees with what Flatten writes fails every test that uses this helper.
template <class S>
Bytes Flat(const S& s) {
    Bytes out(s.FlattenedSize());
    std::uint8_t* cursor = out.data();
    s.Flatten(cursor, out.data() + out.size());
    EXPECT_EQ(cursor, out.data() + out.size());
    return out;
}

// Reads a record into a default string and requires the whole of it to be consumed.
template <class S>
S Unflat(const Bytes& bytes) {
    S s;
    const std::uint8_t* cursor = bytes.data();
    s.Unflatten(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return s;
}

TEST(StringSerial, Records) {
    // A record is a four-byte little-endian count followed by that many bytes. Wide text is stored
    // as UTF-8 without a terminator, so one unit becomes two bytes here. Narrow text includes its
    // terminating zero in the count, which is why "abc" records 4.
    EXPECT_EQ(Flat(String(u"\u00e9")), (Bytes{2, 0, 0, 0, 0xC3, 0xA9}));
    EXPECT_EQ(Flat(StringA("abc")), (Bytes{4, 0, 0, 0, 'a', 'b', 'c', 0}));
    // The empty records differ for the same reason: a wide one is just the count 0, a narrow one
    // has the count 1 and a zero byte.
    EXPECT_EQ(Flat(String()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Flat(StringA()), (Bytes{1, 0, 0, 0, 0}));
    // Each UTF-16 unit on its own: a surrogate pair takes six bytes.
    EXPECT_EQ(Flat(String(u"a\U0001F600")),
              (Bytes{7, 0, 0, 0, 'a', 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
    // U+0800 is the lowest value that needs three UTF-8 bytes, so the size is 4 + 3. The narrow
    // "ab" also takes 4 + 3, with its terminator as the third byte.
    EXPECT_EQ(String(u"\u0800").FlattenedSize(), 7u);
    EXPECT_EQ(StringAscii("ab").FlattenedSize(), 7u);
}

TEST(StringSerial, RoundTrips) {
    const String wide(u"caf\u00e9 \u20ac \U0001F600");
    EXPECT_EQ(Text(Unflat<String>(Flat(wide))), Text(wide));
    // The zero in the middle must survive, because the recorded count decides where the text ends,
    // not the first zero.
    const char bytes[] = {'a', 0, 'b'};
    const StringA narrow(bytes, 3u);
    EXPECT_EQ(Text(Unflat<StringA>(Flat(narrow))), Text(narrow));
    const String empty = Unflat<String>(Bytes{0, 0, 0, 0});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Capacity(), 0u);
    EXPECT_TRUE(Unflat<StringAscii>(Bytes{1, 0, 0, 0, 0}).IsEmpty());
}

TEST(StringSerial, UnflattenReusesTheBufferByKeepOrFit) {
    // The capacity is 10 and the record holds 6 units. As 10 is no more than twice 6, the buffer
    // is kept and not fitted.
    String s(u"0123456789");
    const Bytes record = Flat(String(u"abcdef"));
    const std::uint8_t* cursor = record.data();
    s.Unflatten(cursor, record.data() + record.size());
    EXPECT_EQ(Text(s), u"abcdef");
    EXPECT_EQ(s.Capacity(), 10u);
}

// Flattening into a buffer one byte short of the record throws and writes nothing.
template <class S>
void ExpectFlattenDoesNotFit(const S& s) {
    const std::size_t size = s.FlattenedSize() - 1;
    // The fill value makes a partial write visible, even one that touched just the count.
    Bytes out(size, 0xEE);
    std::uint8_t* cursor = out.data();
    ExpectThrownAt<BufferOverflow>([&] { s.Flatten(cursor, out.data() + out.size()); }, nullptr,
                                  0);
    EXPECT_EQ(cursor, out.data());
    EXPECT_EQ(out, Bytes(size, 0xEE));
}

TEST(StringSerial, FlattenDoesNotFit) {
    // Confirms the full size first, so that the helper really tries 7 bytes for an 8-byte record.
    ASSERT_EQ(StringA("abc").FlattenedSize(), 8u);
    ExpectFlattenDoesNotFit(StringA("abc"));
    ASSERT_EQ(String(u"\u00e9").FlattenedSize(), 6u);
    ExpectFlattenDoesNotFit(String(u"\u00e9"));
}

TEST(StringSerial, UnflattenRefusals) {
    // The first two rows run out of input and report no location. The other two are complete but
    // break the terminator rule: the last counted byte must be zero, so a count of 0 is refused as
    // well.
    const struct {
        Bytes record;
        const char* stem;
        std::uint32_t line;
    } narrow[] = {
        {{4, 0, 0}, nullptr, 0},                      // count cut short
        {{4, 0, 0, 0, 'a', 'b', 0}, nullptr, 0},      // text cut short
        {{3, 0, 0, 0, 'a', 'b', 'c'}, "StringBase", 1454},  // no terminator
        {{0, 0, 0, 0}, "StringBase", 1454},           // N = 0
    };
    // A refused record must leave both the cursor and the old text alone, so a caller still has
    // its position and its previous value.
    for (const auto& c : narrow) {
        StringA s("keep");
        const std::uint8_t* cursor = c.record.data();
        ExpectThrownAt<DeserializationError>(
            [&] { s.Unflatten(cursor, c.record.data() + c.record.size()); }, c.stem, c.line);
        EXPECT_EQ(cursor, c.record.data());
        EXPECT_EQ(Text(s), "keep");
    }
    String wide(u"keep");
    const Bytes shortText{3, 0, 0, 0, 'a'};
    const std::uint8_t* cursor = shortText.data();
    ExpectThrownAt<DeserializationError>(
        [&] { wide.Unflatten(cursor, shortText.data() + shortText.size()); }, nullptr, 0);
    // The count matches the two bytes present, so the failure comes from decoding: 0xC3 opens a
    // two-byte sequence and 'a' cannot continue it.
    const Bytes invalid{2, 0, 0, 0, 0xC3, 'a'};
    cursor = invalid.data();
    EXPECT_THROW(wide.Unflatten(cursor, invalid.data() + invalid.size()),
                 exception::InvalidSequence);
    EXPECT_EQ(cursor, invalid.data());
    EXPECT_EQ(Text(wide), u"keep");
}

TEST(StringSerial, WideUnflatten) {
    // Each surrogate comes as its own three bytes.
    const String pair = Unflat<String>(Bytes{6, 0, 0, 0, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
    // Strict UTF-8 does not allow encoded surrogates, but this format must accept them because
    // Flatten writes each unit separately. ED A0 BD gives 0xD83D and ED B8 80 gives 0xDE00.
    EXPECT_EQ(Text(pair), (std::u16string{u'\xD83D', u'\xDE00'}));

    const struct {
        Bytes record;
        bool invalid;  // InvalidSequence, else DeserializationError
        const char* stem;
        std::uint32_t line;
    } refused[] = {
        {{2, 0, 0, 0, 0xC0, 0x80}, true, "Utf8ToWide", 52},  // overlong NUL
        {{2, 0, 0}, false, nullptr, 0},                      // count cut short
    };
    // The expected exception type is a template argument, so the flag has to choose between two
    // calls at run time; the shared lambda keeps the operation the same in both.
    for (const auto& c : refused) {
        String s(u"keep");
        const std::uint8_t* cursor = c.record.data();
        const auto run = [&] { s.Unflatten(cursor, c.record.data() + c.record.size()); };
        if (c.invalid) {
            ExpectThrownAt<exception::InvalidSequence>(run, c.stem, c.line);
        } else {
            ExpectThrownAt<DeserializationError>(run, c.stem, c.line);
        }
        EXPECT_EQ(cursor, c.record.data());
        EXPECT_EQ(Text(s), u"keep");
    }
}

// Fills six bytes exactly and reads them back, with a request that is too large placed between the
// steps in both directions.
TEST(StringSerial, CursorFunctions) {
    std::uint8_t buffer[6] = {};
    std::uint8_t* cursor = buffer;
    FlattenU32(cursor, buffer + 6, 0x04030201u);
    FlattenByte(cursor, buffer + 6, 5);
    // Five bytes are used and one is left. The refused write must not move the cursor, or the next
    // byte would miss the last slot.
    EXPECT_THROW(FlattenU32(cursor, buffer + 6, 1), BufferOverflow);
    FlattenBytes(cursor, buffer + 6, "\x06", 1);
    EXPECT_THROW(FlattenByte(cursor, buffer + 6, 7), BufferOverflow);
    EXPECT_EQ(cursor, buffer + 6);
    // A request for exactly the remaining space succeeds; one byte more throws.
    EXPECT_EQ(FlattenRoom(buffer, buffer + 6, 6), 6u);
    EXPECT_THROW(FlattenRoom(buffer, buffer + 6, 7), BufferOverflow);

    const std::uint8_t* in = buffer;
    EXPECT_EQ(UnflattenU32(in, buffer + 6), 0x04030201u);
    // Two bytes remain after the first read. The refusal must leave the cursor on them, since the
    // next read expects to get 5 and 6.
    EXPECT_THROW(UnflattenU32(in, buffer + 6), DeserializationError);
    std::uint8_t two[2];
    UnflattenBytes(in, buffer + 6, two, 2);
    EXPECT_EQ(two[0], 5);
    EXPECT_EQ(two[1], 6);
    EXPECT_THROW(UnflattenBytes(in, buffer + 6, two, 1), DeserializationError);
    EXPECT_EQ(UnflattenRoom(buffer, buffer + 6, 6), 6u);
    EXPECT_THROW(UnflattenRoom(buffer, buffer + 6, 7), DeserializationError);

    const char narrow[] = {'a', 0, 'b'};
    // The end pointer is exclusive. An empty range contains no zero, and the wide array's zero at
    // index 2 is not seen when the range stops at wide + 2.
    EXPECT_TRUE(ContainsZeroUnit(narrow, narrow + 3));
    EXPECT_FALSE(ContainsZeroUnit(narrow + 2, narrow + 3));
    EXPECT_FALSE(ContainsZeroUnit(narrow, narrow));
    const char16_t wide[] = {u'a', u'b', 0};
    EXPECT_FALSE(ContainsZeroUnit(wide, wide + 2));
    EXPECT_TRUE(ContainsZeroUnit(wide + 1, wide + 3));
}

}  // namespace
}  // namespace oq::rgo
