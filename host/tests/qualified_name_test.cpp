/*
 * Checks how QualifiedName splits text into prefix and local part and joins them again, comparing
 * both results as UTF-16 strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/qualified_name.h"

namespace {

std::u16string Of(const oq::rgo::String& text) {
    return std::u16string(text.Begin(), text.End());
}
// Lets literals be measured and compared like String values.
std::u16string Of(const char16_t* text) {
    return text;
}

TEST(QualifiedName, SplitsAtTheFirstColon) {
    // Only the first colon separates, so "a:b:c" has the local part "b:c". A leading colon means
    // no prefix and is dropped from the qualified form too.
    const struct {
        const char16_t* text;
        bool prefixed;
        const char16_t* local;
        const char16_t* qualified;
    } cases[] = {
        {u"kor:include", true, u"include", u"kor:include"},
        {u"a:b:c", true, u"b:c", u"a:b:c"},
        {u"entity", false, u"entity", u"entity"},
        {u":x", false, u"x", u"x"},
        {u"", false, u"", u""},
    };
    for (const auto& c : cases) {
        const QualifiedName name(c.text);
        EXPECT_EQ(name.PrefixHas(), c.prefixed)
            << std::string(c.qualified, c.qualified + Of(c.qualified).size());
        EXPECT_EQ(Of(name.LocalGet()), c.local);
        EXPECT_EQ(Of(name.QualifiedGet()), c.qualified);
    }
}

TEST(QualifiedName, PairWithNullsAndSetWithoutColonKeepsThePrefix) {
    EXPECT_EQ(Of(QualifiedName(nullptr, nullptr).QualifiedGet()), u"");
    EXPECT_EQ(Of(QualifiedName(nullptr, u"a").QualifiedGet()), u"a");
    QualifiedName name(u"kor", u"a");
    // Text without a colon replaces the local part alone; "p:y" below replaces both.
    name.Set(oq::rgo::String(u"x"));
    EXPECT_EQ(Of(name.QualifiedGet()), u"kor:x");
    name.Set(oq::rgo::String(u"p:y"));
    EXPECT_EQ(Of(name.QualifiedGet()), u"p:y");
}

}  // namespace
