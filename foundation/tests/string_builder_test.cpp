/*
 * Streams strings, C strings and signed integers into a builder and compares the collected text
 * with the expected characters in order. The comparisons copy the text out by its begin and end
 * pointers, so its length counts as well as its content.
 */
#include "foundation/string_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace oq::rgo {
namespace {

std::u16string Held(const StringBuilder& builder) {
    return std::u16string(builder.Text().Begin(), builder.Text().End());
}

TEST(StringBuilder, AppendsStringsCStringsAndIntegers) {
    StringBuilder builder;
    EXPECT_EQ(builder.Text().Length(), 0u);
    builder << String(u"id") << u"=" << -12;
    EXPECT_EQ(Held(builder), u"id=-12");
}

TEST(StringBuilder, IntegersAreWrittenAsPercentD) {
    struct Case {
        std::int32_t value;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, u"0"},
        {7, u"7"},
        {-1, u"-1"},
        {1234567890, u"1234567890"},
        {INT32_MAX, u"2147483647"},
        {INT32_MIN, u"-2147483648"},
    };
    // Text accumulates in a builder, so each value needs a fresh one. INT32_MIN matters because
    // its magnitude, 2147483648, does not fit in an int32_t.
    for (const auto& c : cases) {
        StringBuilder builder;
        builder << c.value;
        EXPECT_EQ(Held(builder), c.text) << c.value;
    }
}

TEST(StringBuilder, OperatorsChainOnOneBuilder) {
    StringBuilder builder;
    StringBuilder& result = builder << u"a" << 1 << String(u"b") << 2;
    // Comparing addresses proves that the chain kept returning the same builder.
    EXPECT_EQ(&result, &builder);
    EXPECT_EQ(Held(builder), u"a1b2");
}

}  // namespace
}  // namespace oq::rgo
