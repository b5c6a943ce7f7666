#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/exception.h"
#include "foundation/mem_alloc.h"
#include "foundation/tests/expect_thrown.h"
#include "platform/alloc.h"

namespace oq::rgo {
namespace {

using exception::InvalidSequence;
using testing::ExpectBadAllocationOnNextAllocation;
using testing::ExpectThrownAt;

std::string Encode(std::u16string_view units) {
    const auto bytes = WideToUtf8(units.data(), units.data() + units.size());
    return std::string(bytes.get());
}

std::u16string Decode(std::string_view bytes) {
    const auto units = Utf8ToWide(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::u16string(units.get());
}

TEST(Utf8, EncodesEachUnitOnItsOwn) {
    struct Case {
        std::u16string_view units;
        std::string_view bytes;
    };
    const Case cases[] = {
        {u"A\x7F", "A\x7F"},
        {u"\x80", "\xC2\x80"},
        {u"\x7FF", "\xDF\xBF"},
        {u"\x800", "\xE0\xA0\x80"},
        {u"\xFFFF", "\xEF\xBF\xBF"},
        // A surrogate pair is two units of three bytes each, not one four-byte sequence.
        {u"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
        {u"\xDC00", "\xED\xB0\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.units), c.bytes);
        EXPECT_EQ(Utf8Length(c.units.data(), c.units.data() + c.units.size()), c.bytes.size());
        EXPECT_EQ(Decode(c.bytes), c.units);  // the decoder takes back what the encoder writes
    }
}

TEST(Utf8, NullAndEmptyTexts) {
    EXPECT_EQ(Utf8LengthZ(nullptr), 0u);
    EXPECT_EQ(Utf8Length(nullptr, nullptr), 0u);
    EXPECT_EQ(WideToUtf8Z(nullptr)[0], 0);
    EXPECT_EQ(Utf8ToWide(nullptr, 5)[0], 0);
    EXPECT_EQ(Utf16Length(nullptr, 5), 0u);
    EXPECT_EQ(Utf8LengthZ(u"a\x80\x800"), 6u);
    EXPECT_STREQ(WideToUtf8Z(u"a\xE9").get(), "a\xC3\xA9");
}

TEST(Utf8, LengthStopsBeforeTheUnitThatPassesTheMaximum) {
    const std::u16string_view units = u"\xE9\xE9z";  // 2, 2 and 1 bytes
    const char16_t* first = units.data();
    const char16_t* last = first + units.size();
    EXPECT_EQ(Utf8Length(first, last, 3), 2u);
    EXPECT_EQ(Utf8Length(first, last, 4), 4u);
    EXPECT_EQ(Utf8Length(first, last, 5), 5u);
    EXPECT_EQ(Utf8Length(first, last, 1), 0u);
    EXPECT_EQ(Utf8LengthZ(first, 4), 4u);
}

TEST(Utf8, DecodesUpToThreeBytes) {
    EXPECT_EQ(Decode("a\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"), u"a\x80\x7FF\x800\xFFFF");
    // Encoded surrogates pass.
    EXPECT_EQ(Decode("\xED\xA0\xBD\xED\xB8\x80"), u"\xD83D\xDE00");
    EXPECT_EQ(Utf16Length("a\xC2\x80\xE0\xA0\x80", 6), 3u);
    // Bytes after the count are not part of the input.
    EXPECT_EQ(Utf16Length("ab\xFF", 2), 2u);
    char16_t unit = 0;
    const char bytes[] = "\xE2\x82\xAC";
    EXPECT_EQ(Utf8DecodeOne(bytes, bytes + 3, false, &unit), 3u);
    EXPECT_EQ(unit, u'\x20AC');
    unit = 0;
    EXPECT_EQ(Utf8DecodeOne(bytes, bytes + 3, true, &unit), 3u);
    EXPECT_EQ(unit, 0);
}

TEST(Utf8, InvalidSequencesThrowAtTheirLines) {
    struct Case {
        std::string_view bytes;
        std::uint32_t line;
    };
    const Case cases[] = {
        {"\xC0\x80", 52},  // overlong two bytes
        {"\xC1\xBF", 52},
        {"\x80", 52},  // a continuation byte as lead
        {"\xC2\x41", 52},
        {"\xE0\x80\x80", 61},  // overlong three bytes
        {"\xE2\x41", 61},      // a bad present byte decides before the missing one
        {"\xE0\x9F", 61},
        {"\xE2\x82\x41", 61},
        {"\xF0\x9F\x98\x80", 117},  // four-byte sequences are refused
        {"\xF8", 117},
        {"\xFF", 117},
        {"\xE2", 139},
        {"\xE2\x82", 139},
        {"\xC2", 139},
        {"ok\xE2\x82", 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto count = static_cast<std::uint32_t>(c.bytes.size());
        ExpectThrownAt<InvalidSequence>([&] { Utf16Length(c.bytes.data(), count); }, "Utf8ToWide",
                                        c.line);
        ExpectThrownAt<InvalidSequence>([&] { Utf8ToWide(c.bytes.data(), count); }, "Utf8ToWide",
                                        c.line);
    }
}

TEST(Utf8, DecodeOneNeverReadsPastTheEnd) {
    // The lead byte is the last byte of the input; the next byte would be valid.
    const char bytes[] = "\xC3\xA9\xE2\x82\xAC";
    ExpectThrownAt<InvalidSequence>([&] { Utf8DecodeOne(bytes, bytes + 1, false, nullptr); },
                                    "Utf8ToWide", 139);
    ExpectThrownAt<InvalidSequence>([&] { Utf8DecodeOne(bytes + 2, bytes + 4, true, nullptr); },
                                    "Utf8ToWide", 139);
}

TEST(Utf8, DecodeValidatesBeforeItAllocates) {
    const char bytes[] = "a\xE2";
    const std::uint64_t before = platform::fault::AllocCalls();
    ExpectThrownAt<InvalidSequence>([&] { Utf16Length(bytes, 2); }, "Utf8ToWide", 139);
    std::uint64_t during = 0;
    try {
        Utf8ToWide(bytes, 2);
    } catch (const InvalidSequence& e) {
        during = platform::fault::AllocCalls() - before;
        EXPECT_EQ(e.Line(), 139u);
    }
    EXPECT_EQ(during, 0u);
    // The counter does see the decoder's array.
    Utf8ToWide(bytes, 1);
    EXPECT_EQ(platform::fault::AllocCalls() - before, 1u);
}

// The arrays come from the library's allocator: running out of memory reads "bad allocation".
TEST(Utf8, ExhaustedMemoryThrowsBadAllocation) {
    const char16_t wide[] = u"a\u00E9";
    const char bytes[] = "a\xC3\xA9";
    ExpectBadAllocationOnNextAllocation([&] { WideToUtf8Z(wide); });
    ExpectBadAllocationOnNextAllocation([&] { Utf8ToWide(bytes, 3); });
}

}  // namespace
}  // namespace oq::rgo
