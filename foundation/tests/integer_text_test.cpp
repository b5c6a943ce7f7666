/*
 * Checks the text-to-integer and integer-to-text conversions against tables of literal cases. The
 * signed and the 64-bit unsigned tables run twice, once narrow and once through Wide, so both
 * widths must agree on blanks, signs, saturation and the stopping character. End pointers are
 * compared as offsets into the source buffer, and written text is compared with std::to_string or
 * a literal. The tests share no state.
 */
#include "foundation/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace oq::util::conv {
namespace {

// T is the result type of the function under test, so limits such as INT64_MIN are held without
// narrowing.
template <class T>
struct IntCase {
    const char* text;
    T expect;
};

// The wide twin of an ASCII text.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

TEST(TextToInt32, SaturatesAndStopsAtTheFirstOtherCharacter) {
    // A sign counts only directly before a digit, so "+-1" and "- 1" give 0, while leading blanks
    // are skipped.
    const IntCase<std::int32_t> cases[] = {
        {"3000000000", INT32_MAX},       {"-3000000000", INT32_MIN},
        {"2147483647", INT32_MAX},       {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},       {"-2147483647", -2147483647},
        {"99999999999999999999999", INT32_MAX},
        {"+12x", 12},                    {" \t\n\v\f\r-7", -7},
        {"x", 0},                        {"", 0},
        {"-", 0},                        {"+-1", 0},
        {"- 1", 0},                      {"007", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInt32(c.text), c.expect) << c.text;
        EXPECT_EQ(TextToInt32(Wide(c.text).c_str()), c.expect) << c.text;
    }
    // The cast picks the narrow overload; a bare nullptr would suit both pointer types.
    EXPECT_EQ(TextToInt32(static_cast<const char*>(nullptr)), 0);
    // The low byte of U+0132 is 0x32, the code of '2', so a reader that narrowed its units would
    // return 12.
    EXPECT_EQ(TextToInt32(u"1\u0132"), 1);  // U+0132 is not '2'
}

TEST(TextToInt64, Saturates) {
    const IntCase<std::int64_t> cases[] = {
        {"9223372036854775807", INT64_MAX},   {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},  {"-9223372036854775809", INT64_MIN},
        {"-1", -1},                           {"4294967296", 4294967296},
        {"  +123456789012", 123456789012},    {"abc", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInt64(c.text), c.expect) << c.text;
        EXPECT_EQ(TextToInt64(Wide(c.text).c_str()), c.expect) << c.text;
    }
}

TEST(TextToUInt64, NegatesModuloTwoToThe64) {
    // The sign is applied after the digits: 2^64 - 1 negated modulo 2^64 is 1. A magnitude of 2^64
    // saturates instead of wrapping to 0.
    const IntCase<std::uint64_t> cases[] = {
        {"abc", 0},
        {"-1", UINT64_MAX},
        {"-18446744073709551615", 1},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX},
        {" 42 7", 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToUInt64(c.text), c.expect) << c.text;
        EXPECT_EQ(TextToUInt64(Wide(c.text).c_str()), c.expect) << c.text;
    }
}

TEST(TextToInteger, EndFollowsTheDigits) {
    const char16_t text[] = u"  -123x";
    const char16_t* end = nullptr;
    EXPECT_EQ(TextToInt32(text, &end), -123);
    // Two blanks, the sign and three digits make 6 units.
    EXPECT_EQ(end, text + 6);
    const char16_t none[] = u"  -x";
    EXPECT_EQ(TextToInt64(none, &end), 0);
    EXPECT_EQ(end, none);  // no digits: the start, as strtol reports it
    const char narrow[] = "99999999999999999999999 1";
    const char* narrowEnd = nullptr;
    EXPECT_EQ(TextToUInt64(narrow, &narrowEnd), UINT64_MAX);
    EXPECT_EQ(narrowEnd, narrow + 23);  // saturated digits are still consumed
}

TEST(TextToUInt32, ReadsAsA32BitWcstoul) {
    // In "-4294967296" the magnitude overflows, and the saturated value is returned without
    // negation, which would have given 1. Without digits nothing is consumed, not even the sign.
    const struct {
        const char* text;
        std::uint32_t expect;
        std::size_t consumed;  // units up to the end pointer
    } cases[] = {
        {"1", 1, 1},
        {"+1", 1, 2},
        {"-1", 0xFFFFFFFFu, 2},
        {"-4294967295", 1, 11},
        {"4294967295", 0xFFFFFFFFu, 10},
        {"4294967296", 0xFFFFFFFFu, 10},
        {"-4294967296", 0xFFFFFFFFu, 11},
        {"99999999999999999999", 0xFFFFFFFFu, 20},
        {" \t12a", 12, 4},
        {"0x10", 0, 1},
        {"a", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        // The string needs a name because end points into its buffer after the call.
        const std::u16string text = Wide(c.text);
        const char16_t* end = nullptr;
        EXPECT_EQ(TextToUInt32(text.c_str(), &end), c.expect) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - text.c_str()), c.consumed) << c.text;
        EXPECT_EQ(TextToUInt32(text.c_str()), c.expect) << c.text;
    }
    EXPECT_EQ(TextToUInt32(nullptr), 0u);
}

TEST(IntegerToText, ExtremesInBothWidths) {
    char narrow[kIntegerTextMax];
    char16_t wide[kIntegerTextMax];
    const std::int64_t values[] = {0, -1, 42, INT64_MIN, INT64_MAX};
    for (const auto value : values) {
        const std::string expect = std::to_string(value);
        // The conversion finishes before the constructor reads the buffer, and the returned length
        // bounds the copy, so no terminator is relied on.
        EXPECT_EQ(std::string(narrow, Int64ToText(value, narrow)), expect);
        EXPECT_EQ(std::u16string(wide, Int64ToText(value, wide)), Wide(expect.c_str()));
    }
    EXPECT_EQ(std::string(narrow, UInt64ToText(UINT64_MAX, narrow)), "18446744073709551615");
    EXPECT_EQ(std::u16string(wide, UInt64ToText(UINT64_MAX, wide)), u"18446744073709551615");
}

}  // namespace
}  // namespace oq::util::conv
