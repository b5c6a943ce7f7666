/*
 * Pins down the small conversions that the include relies on: host type tags to channel codes and
 * back, valueType texts, numbers in attributes and block ids. Each test walks a table of inputs
 * and expected results and then tries the inputs that must be refused or read as a default. A
 * refusal arrives either as a bare code, caught by BareCodeOf, or as an error carrying a code and
 * a text.
 */
#include "bulk/include_tables.h"

#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/tests/dom_document_util.h"

namespace {

using oq::rgo::String;

// The bare host error code that `action` throws, or 0.
template <class F>
std::uint32_t BareCodeOf(F action) {
    // Catches only the bare code type, so an error of another class leaves the helper and fails
    // the test.
    try {
        action();
    } catch (DataCache::cErrCodeVq code) {
        return code;
    }
    return 0;
}

TEST(IncludeTables, HostTagsAndEngineCodes) {
    // Indexed by host tag. Tags 0 and 9 have no channel code and give -1 without an error. Tag 10
    // gives code 9, which has no way back, so it is left out of the round trip.
    const std::int32_t codes[] = {-1, 17, 2, 3, 4, 5, 6, 13, 7, -1, 9, 16, 15, 14, 1};
    for (std::int32_t tag = 0; tag <= 14; ++tag) {
        EXPECT_EQ(QRV::HostTypeToChannelType(tag), codes[tag]) << tag;
        if (codes[tag] != -1 && codes[tag] != 9) {
            EXPECT_EQ(QRV::ChannelTypeToHostType(codes[tag]), tag) << tag;
        }
    }
    // Outside 0 to 14 the call throws 20 instead of returning -1.
    for (const std::int32_t tag : {-1, 15, 1000}) {
        EXPECT_EQ(BareCodeOf([&] { QRV::HostTypeToChannelType(tag); }), 20U) << tag;
    }
    for (const std::int32_t code : {-1, 0, 8, 9, 12, 18}) {
        EXPECT_EQ(BareCodeOf([&] { QRV::ChannelTypeToHostType(code); }), 20U) << code;
    }
}

// Two texts may share a code: eInt8Kor and eUInt8Kor both read as 17, and 17 is written as
// eInt8Kor. Case matters, and null or unknown text reads as -1.
TEST(IncludeTables, ValueTypeTextsReadExactlyAndWriteTheFirstName) {
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eInt8Kor"), 17);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eUInt8Kor"), 17);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eSInt8Kor"), 1);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eUInt16Kor"), 14);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eTimeKor"), 13);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eEnumKor"), -1);
    EXPECT_EQ(QRV::include::ValueTypeRead(u"eint32kor"), -1);
    EXPECT_EQ(QRV::include::ValueTypeRead(nullptr), -1);
    EXPECT_EQ(std::u16string(QRV::include::ValueTypeText(17)), u"eInt8Kor");
    EXPECT_EQ(std::u16string(QRV::include::ValueTypeText(6)), u"eFloat64Kor");
    EXPECT_EQ(QRV::include::ValueTypeText(9), nullptr);
    EXPECT_EQ(QRV::include::ValueTypeText(-1), nullptr);
}

TEST(IncludeTables, AttributeNumbers) {
    auto document = oq::xml::testing::NewDocument();
    xercesc::DOMElement* element = oq::xml::testing::Child(document.get(), u"block", nullptr);
    // Leading blanks and a plus sign are accepted and reading stops at the first other character,
    // so " 42abc" gives 42. Negative numbers give 0, and too large ones stop at the maximum.
    const struct {
        const char16_t* text;
        std::uint64_t value;
    } cases[] = {{u"16", 16},
                 {u" 42abc", 42},
                 {u"", 0},
                 {u"x1", 0},
                 {u"-5", 0},
                 {u" -5", 0},
                 {u"+7", 7},
                 {u"18446744073709551615", UINT64_MAX},
                 {u"99999999999999999999999", UINT64_MAX}};
    for (const auto& c : cases) {
        element->setAttribute(u"n", c.text);
        EXPECT_EQ(QRV::include::AttributeNumberGet(element, u"n"), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    // A missing attribute reads as 0, just like an empty one or a real zero.
    EXPECT_EQ(QRV::include::AttributeNumberGet(element, u"absent"), 0U);
}

TEST(IncludeTables, BlockIds) {
    // Length is judged before the prefix: the three characters of in1 and inc get the first
    // message, while abc1 and INC7 are long enough but lack the lower-case inc. The text after the
    // prefix need not be a number: incx passes and counts as 0.
    const struct {
        const char16_t* id;
        const char16_t* text;  // the refusal, or null
        std::uint32_t counter;
    } cases[] = {
        {u"in1", u"The block id \"in1\" is invalid!", 0},
        {u"abc1", u"The block id \"abc1\" is an invalid id!", 0},
        {u"inc", u"The block id \"inc\" is invalid!", 0},
        {u"INC7", u"The block id \"INC7\" is an invalid id!", 0},
        {u"inc3", nullptr, 3},
        {u"incx", nullptr, 0},
        {u"inc99999999999", nullptr, UINT32_MAX},
    };
    for (const auto& c : cases) {
        std::uint32_t counter = 0;
        const String id(c.id);
        if (c.text == nullptr) {
            QRV::include::BlockIdCheck(id, counter);
            EXPECT_EQ(counter, c.counter);
            continue;
        }
        try {
            QRV::include::BlockIdCheck(id, counter);
            ADD_FAILURE() << "no refusal";
        } catch (const DataCache::ToIntMsgVq& error) {
            EXPECT_EQ(error.CodeGet(), 16U);
            const String text = error.TextGet();
            EXPECT_EQ(std::u16string(text.Begin(), text.End()), c.text);
        }
    }
    std::uint32_t counter = 9;
    QRV::include::BlockIdCheck(String(u"inc2"), counter);
    EXPECT_EQ(counter, 9U);  // only rises
    // The largest counter is written in full as unsigned, not as a negative number.
    const String text = QRV::include::BlockIdText(UINT32_MAX);
    EXPECT_EQ(std::u16string(text.Begin(), text.End()), u"inc4294967295");
}

}  // namespace
