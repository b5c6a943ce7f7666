/*
 * Fixes the text that the codec writes for numbers, times, strings and references, and what it
 * reads back. Written stores an array into a fresh element and returns its text, Read turns text
 * into an array, and several cases run one into the other, so a change to the written form must
 * keep the read in step. Reference lists have a fixture of their own, which holds the instances
 * for the whole test. Type numbers go with C++ types, as the integer cases show.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "codec/tests/codec_test_util.h"
#include "codec/value_list_reader.h"
#include "codec/value_text.h"
#include "foundation/timestamp.h"
#include "platform/alloc.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"

namespace {

// Initialising the constant registers the leak check during static initialisation, before the
// tests run.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();

using codec_testing::Array;
using codec_testing::Str;
using codec_testing::Text;
using testhost::testing::BareCode;

class ValueText : public codec_testing::CodecTest {
  protected:
    // The text the codec stores for the array as a sequence.
    std::u16string Written(const DataCache::ValueArrayVq& values, std::uint32_t type = 0) {
        // 0 as the type means the array's own. The 0 after it asks for a sequence; the
        // single-value tests pass 1 there.
        xercesc::DOMElement* element = Element();
        codec.ValuesWriteTyped(element, type != 0 ? type : values.TypeGet(), 0, 0, values);
        return Text(element);
    }
    // Every value of the text read as the type.
    DataCache::ValueArrayVq Read(const char16_t* text, std::uint32_t type) {
        DataCache::ValueArrayVq array;
        codec.ValuesReadAll(text, nullptr, type, array);
        return array;
    }
};

TEST_F(ValueText, FloatSpecialsAndZerosKeepTheirClassAndSign) {
    const std::vector<double> values{-0.0,
                                     0.0,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::signaling_NaN(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::infinity()};
    const std::u16string text = Written(Array(6, values));
    EXPECT_EQ(text, u"-0 0 NaN NaN -INF INF");
    const DataCache::ValueArrayVq back = Read(text.c_str(), 6);
    ASSERT_EQ(back.CountGet(), 6);
    // -0.0 == 0 holds as well, so only signbit tells the two zeros apart.
    EXPECT_TRUE(std::signbit(back.ElementGet<double>(0)) && back.ElementGet<double>(0) == 0);
    EXPECT_TRUE(!std::signbit(back.ElementGet<double>(1)) && back.ElementGet<double>(1) == 0);
    EXPECT_TRUE(std::isnan(back.ElementGet<double>(2)));
    EXPECT_TRUE(std::isnan(back.ElementGet<double>(3)));
    EXPECT_EQ(back.ElementGet<double>(4), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(back.ElementGet<double>(5), std::numeric_limits<double>::infinity());

    EXPECT_EQ(Written(Array(5, {-0.0f, std::numeric_limits<float>::infinity()})), u"-0 INF");
}

TEST_F(ValueText, FloatsInFifteenDigitGeneralNotation) {
    // 0.1f is not 0.1: widened to double, its 15 digits show the difference.
    EXPECT_EQ(Written(Array(5, {0.1f, 1.5f})), u"0.100000001490116 1.5");
    // The exponent form starts where the exponent reaches 15 or falls below -4: 1e14 is plain,
    // 1e15 and 1e-5 are not.
    EXPECT_EQ(Written(Array(6, {0.1, 1e20, 1e-5, 1e15, 1e14, 4.9e-324})),
              u"0.1 1e+20 1e-05 1e+15 100000000000000 4.94065645841247e-324");
    // A read of an f32 list rounds the double to float.
    EXPECT_EQ(Read(u"0.100000001490116", 5).ElementGet<float>(0), 0.1f);
}

// The 15-digit text of the largest doubles lies past the largest double: they are written with
// 17 digits and stay finite; the largest float needs no more than 15.
TEST_F(ValueText, LargestFloatsStayFinite) {
    constexpr double kMax = std::numeric_limits<double>::max();
    const double belowMax = std::nextafter(kMax, 0.0);
    // At 15 digits the first three would round to 1.79769313486232e+308 in size, which is past the
    // maximum and reads as infinity. The last value has just 15 digits and lies below, so it keeps
    // the short form.
    const std::u16string text = Written(Array(6, {kMax, -kMax, belowMax, 1.79769313486231e308}));
    EXPECT_EQ(text,
              u"1.7976931348623157e+308 -1.7976931348623157e+308 1.7976931348623155e+308 "
              u"1.79769313486231e+308");
    const DataCache::ValueArrayVq back = Read(text.c_str(), 6);
    ASSERT_EQ(back.CountGet(), 4);
    EXPECT_EQ(back.ElementGet<double>(0), kMax);
    EXPECT_EQ(back.ElementGet<double>(1), -kMax);
    EXPECT_EQ(back.ElementGet<double>(2), belowMax);

    constexpr float kFloatMax = std::numeric_limits<float>::max();
    const std::u16string floats = Written(Array(5, {kFloatMax, -kFloatMax}));
    // This text lies slightly above the largest float, but rounding to float brings it back to
    // kFloatMax.
    EXPECT_EQ(floats, u"3.40282346638529e+38 -3.40282346638529e+38");
    EXPECT_EQ(Read(floats.c_str(), 5).ElementGet<float>(0), kFloatMax);

    oq::rgo::String appended;
    QRV::FloatValueAppend(appended, -kMax);
    EXPECT_EQ(Str(appended), u"-1.7976931348623157e+308");
}

TEST_F(ValueText, IntegersAsPlainDecimals) {
    // The element type is spelled out because bare literals would make an array of int, whatever
    // the type number says. The 8-bit types are character types in C++, yet have to come out as
    // digits.
    EXPECT_EQ(Written(Array<std::int8_t>(14, {-128, 127})), u"-128 127");
    EXPECT_EQ(Written(Array<std::uint8_t>(1, {0, 255})), u"0 255");
    EXPECT_EQ(Written(Array<std::int16_t>(2, {-32768})), u"-32768");
    EXPECT_EQ(Written(Array<std::uint16_t>(13, {65535})), u"65535");
    EXPECT_EQ(Written(Array<std::int32_t>(3, {1, -2, 3})), u"1 -2 3");
    EXPECT_EQ(Written(Array<std::uint32_t>(12, {4294967295u})), u"4294967295");
    EXPECT_EQ(Written(Array<std::int64_t>(4, {INT64_MIN, INT64_MAX})),
              u"-9223372036854775808 9223372036854775807");
    EXPECT_EQ(Written(Array<std::uint64_t>(11, {UINT64_MAX})), u"18446744073709551615");
}

// The conversions keep the low bits of the 32- or 64-bit reading, as the C runtime's do.
TEST_F(ValueText, TokensReadAsTheRuntimeConvertsThem) {
    EXPECT_EQ(Read(u"12abc", 3).ElementGet<std::int32_t>(0), 12);
    EXPECT_EQ(Read(u"abc", 3).ElementGet<std::int32_t>(0), 0);
    // 70000 - 65536 = 4464; likewise 300 - 256 = 44 and 200 - 256 = -56 below.
    EXPECT_EQ(Read(u"70000", 2).ElementGet<std::int16_t>(0), 4464);
    EXPECT_EQ(Read(u"300", 1).ElementGet<std::uint8_t>(0), 44);
    EXPECT_EQ(Read(u"200", 14).ElementGet<std::int8_t>(0), -56);
    EXPECT_EQ(Read(u"-1", 13).ElementGet<std::uint16_t>(0), 65535);
    // Type 3 stops at the 32-bit maximum, whereas type 12 below wraps: 4294967297 is 2^32 + 1 and
    // leaves 1.
    EXPECT_EQ(Read(u"3000000000", 3).ElementGet<std::int32_t>(0), 2147483647);
    EXPECT_EQ(Read(u"4294967297", 12).ElementGet<std::uint32_t>(0), 1u);
    EXPECT_EQ(Read(u"-1", 11).ElementGet<std::uint64_t>(0), UINT64_MAX);
    EXPECT_EQ(Read(u"abc", 11).ElementGet<std::uint64_t>(0), 0u);
    EXPECT_EQ(Read(u"-9223372036854775808", 4).ElementGet<std::int64_t>(0), INT64_MIN);

    // The special names count only as whole tokens in this spelling; "nan" and "INFX" read as text
    // without a number and give +0.
    const DataCache::ValueArrayVq specials = Read(u"NaN INF -INF -0 nan INFX", 6);
    ASSERT_EQ(specials.CountGet(), 6);
    EXPECT_TRUE(std::isnan(specials.ElementGet<double>(0)));
    EXPECT_EQ(specials.ElementGet<double>(1), std::numeric_limits<double>::infinity());
    EXPECT_EQ(specials.ElementGet<double>(2), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::signbit(specials.ElementGet<double>(3)));
    EXPECT_EQ(specials.ElementGet<double>(4), 0.0);
    EXPECT_FALSE(std::signbit(specials.ElementGet<double>(4)));
    EXPECT_EQ(specials.ElementGet<double>(5), 0.0);
}

TEST_F(ValueText, TimeTexts) {
    using oq::rgo::Timestamp;
    const std::vector<Timestamp> times{
        Timestamp(2024, 3, 5, 7, 8, 9, 0.0), Timestamp(44, 1, 1, 0, 0, 0, 0.5),
        Timestamp(-44, 1, 1, 0, 0, 0, 0.0),  Timestamp(12345, 6, 7, 8, 9, 10, 0.0),
        Timestamp(5, 1, 2, 3, 4, 5, 0.0),    Timestamp(2000, 1, 1, 0, 0, 1, 0.25)};
    const std::u16string text = Written(Array(7, times));
    // The first three texts with their blanks take 20 + 22 + 21 = 63 units, so the fourth starts
    // at 63.
    EXPECT_EQ(text.substr(0, 63),
              u"2024-03-05T07:08:09 0044-01-01T00:00:00.5 -0044-01-01T00:00:00 ");
    // Year 12345 does not fit four digits and is written as 9999; the rest of that text is left
    // open here.
    EXPECT_EQ(text.substr(63, 5), u"9999-");
    EXPECT_NE(text.find(u" 0005-01-02T03:04:05 2000-01-01T00:00:01.25"), std::u16string::npos);

    const DataCache::ValueArrayVq back = Read(u"2024-01-02T03:04:05Z", 7);
    ASSERT_EQ(back.CountGet(), 1);
    const Timestamp expected(2024, 1, 2, 3, 4, 5, 0.0);
    // The trailing Z is accepted and shifts nothing: the seconds equal those of the same fields
    // without a zone.
    EXPECT_EQ(back.TimeGet().RawSecondsGet(), expected.RawSecondsGet());
    EXPECT_EQ(back.TimeGet().RawFractionGet(), 0u);
    EXPECT_EQ(BareCode([&] { Read(u"2024-01-02 03:04:05", 7); }), 71u);
    // A time read on a list of another type.
    QRV::ValueListReader numbers(u"1", 3, nullptr);
    Timestamp time;
    EXPECT_EQ(BareCode([&] { numbers.ValueRead(time); }), 23u);
}

TEST_F(ValueText, PatternTimesWriteAndReadTheDay) {
    QRV::XmlAttribute patterned(&log, u"YYYY/MM/DD");
    // Has to be midnight: the pattern has no time of day, so another hour would be lost and the
    // final comparison would fail.
    const oq::rgo::Timestamp day(2023, 11, 24, 0, 0, 0, 0.0);
    xercesc::DOMElement* element = Element();
    patterned.ValuesWriteTyped(element, 7, 1, 0, Array(7, {day}));
    EXPECT_EQ(Text(element), u"2023/11/24");
    DataCache::ValueArrayVq back;
    patterned.ValuesReadAll(Text(element).c_str(), nullptr, 7, back);
    ASSERT_EQ(back.CountGet(), 1);
    EXPECT_EQ(back.TimeGet().RawSecondsGet(), day.RawSecondsGet());
}

TEST_F(ValueText, PatternThatCannotBeCopiedStaysNull) {
    // Makes the next allocation fail, which hits the pattern's copy in the constructor. The reset
    // has to follow at once, before the element is made and written.
    oq::platform::fault::AllocFailNth(1);
    QRV::XmlAttribute unpatterned(&log, u"YYYY/MM/DD");
    oq::platform::fault::AllocReset();
    xercesc::DOMElement* element = Element();
    unpatterned.ValuesWriteTyped(element, 7, 1, 0,
                                 Array(7, {oq::rgo::Timestamp(2023, 11, 24, 0, 0, 0, 0.0)}));
    EXPECT_EQ(Text(element), u"2023-11-24T00:00:00");
}

TEST_F(ValueText, InstanceIds) {
    EXPECT_EQ(Str(QRV::InstanceIdFormat(17)), u"kor17");
    EXPECT_EQ(Str(QRV::InstanceIdFormat(-5)), u"kor-5");
    // The lowest id has no positive counterpart in 32 bits, so formatting it by negating would
    // overflow.
    EXPECT_EQ(Str(QRV::InstanceIdFormat(INT32_MIN)), u"kor-2147483648");
    // The prefix is required in lower case, the number is not: missing digits read as 0, as does a
    // blank before them. Too large a number stops at 2147483647, and reading ends at the first
    // unit that is no digit.
    EXPECT_EQ(QRV::InstanceIdParse(u"kor17"), 17);
    EXPECT_EQ(QRV::InstanceIdParse(u"kor"), 0);
    EXPECT_EQ(BareCode([] { QRV::InstanceIdParse(u"KOR17"); }), 28u);
    EXPECT_EQ(BareCode([] { QRV::InstanceIdParse(u"ko"); }), 28u);
    EXPECT_EQ(QRV::InstanceIdParse(u"kor-5"), -5);
    EXPECT_EQ(QRV::InstanceIdParse(u"kor 5"), 0);
    EXPECT_EQ(QRV::InstanceIdParse(u"kor99999999999"), 2147483647);
    EXPECT_EQ(QRV::InstanceIdParse(u"kor17\"))"), 17);
    // Only 20 units after the prefix count.
    EXPECT_EQ(QRV::InstanceIdParse(u"kor0000000000000000000012"), 0);
}

class References : public codec_testing::CodecTest {
  protected:
    // Runs before the base fixture's members go, so entity and host still exist when the instances
    // are released.
    ~References() override {
        for (DataCache::ToIPluginInstanceImp1* instance : made) instance->Release();
    }
    // Takes 64 bits so that a test can make an id outside the 32-bit range. The fixture releases
    // the instance; callers must not.
    DataCache::IPluginInstanceVq* Instance(std::int64_t id) {
        made.push_back(DataCache::ToIPluginInstanceImp1::Create(id, entity));
        return made.back();
    }
    std::vector<DataCache::ToIPluginInstanceImp1*> made;
};

TEST_F(References, WrittenAsOneList) {
    xercesc::DOMElement* two = Element();
    codec.ValuesWriteTyped(two, 9, 0, 0,
                           Array<DataCache::IPluginInstanceVq*>(9, {Instance(1), Instance(2)}));
    EXPECT_EQ(Text(two), u"#xpointer(id(\"kor1\") id(\"kor2\"))");
    xercesc::DOMElement* one = Element();
    codec.ValuesWriteTyped(one, 9, 1, 0, Array<DataCache::IPluginInstanceVq*>(9, {Instance(7)}));
    EXPECT_EQ(Text(one), u"#xpointer(id(\"kor7\"))");
}

// An id outside 32 bits would name another instance, a null element has no id: both refused
// before the element changes, on the memory and on the file route.
TEST_F(References, IdsOutside32BitsAndNullInstancesRefused) {
    // Starts with a valid list that each refused write has to leave alone; the last line of the
    // test checks it for all three.
    xercesc::DOMElement* element = Element(u"#xpointer(id(\"kor3\"))");
    EXPECT_EQ(BareCode([&] {
                  codec.ValuesWriteTyped(
                      element, 9, 0, 0,
                      Array<DataCache::IPluginInstanceVq*>(9, {Instance(1), Instance(1ll << 31)}));
              }),
              28u);
    EXPECT_EQ(BareCode([&] {
                  codec.ValuesWriteTyped(element, 9, 0, 0,
                                         Array<DataCache::IPluginInstanceVq*>(9, {nullptr}));
              }),
              22u);
    // One shared instance fills 1500 places and the null sits at 1400, so the check has to cover
    // the whole array before anything is stored.
    std::vector<DataCache::IPluginInstanceVq*> many(1500, Instance(4));
    many[1400] = nullptr;
    EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(element, 9, 0, 0, Array(9, many)); }), 22u);
    EXPECT_EQ(Text(element), u"#xpointer(id(\"kor3\"))");
}

// Reference lists as read: the opening is required, the list ends quietly at what is not a
// token.
TEST_F(References, ListsAsRead) {
    struct Case {
        const char16_t* text;
        std::uint32_t code;
        std::vector<std::int32_t> ids;
    };
    // A bare "#xpointer(" gives 23, while "#xpointer()" is an empty list. A malformed token, with
    // a blank after "id(" or without its ")", ends the list without an error, but a well-formed
    // one with a wrong prefix, "x2", is refused with 28.
    const std::vector<Case> cases{
        {u"#xpointer(", 23, {}},
        {u"", 23, {}},
        {u"  \t", 23, {}},
        {u"#xpointer()", 0, {}},
        {u" #xpointer( id(\"kor1\") )", 0, {1}},
        {u"#xpointer(id('kor1\") )", 0, {1}},
        {u"#xpointer(id( \"kor1\"))", 0, {}},
        {u"#xpointer(id(\"kor1\") bogus id(\"kor2\"))", 0, {1}},
        {u"#xpointer(id(\"kor1\") id(\"x2\"))", 28, {}},
        {u"#xpointer(id(\"kor1\" x id(\"kor2\"))", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        std::vector<std::int32_t> ids;
        const std::uint32_t code = BareCode([&] {
            QRV::ValueListReader reader(c.text, 9, nullptr);
            std::int32_t id = 0;
            while (reader.ReferenceNext(id)) ids.push_back(id);
        });
        EXPECT_EQ(code, c.code);
        // After a throw ids may already hold what came before, kor1 ahead of "x2", so it is
        // compared only on success.
        if (c.code == 0) {
            EXPECT_EQ(ids, c.ids);
        }
    }
    QRV::ValueListReader numbers(u"1 2", 3, nullptr);
    std::int32_t id = 0;
    EXPECT_EQ(BareCode([&] { numbers.ReferenceNext(id); }), 23u);
}

TEST_F(ValueText, StringsSanitisedAndOtherwiseUnchanged) {
    xercesc::DOMElement* element = Element();
    // U+0001 and the lone surrogate 0xD800 cannot stand in XML and each become "_". Markup
    // characters stay as they are, since the DOM holds unescaped text; the final 0 just ends the
    // string.
    const char16_t raw[] = {u'a', 0x0001, u'\t', u'\r', 0xD800, u'<', u'&', 0};
    codec.ValuesWriteTyped(element, 8, 0, 0, codec_testing::Strings({raw}));
    xercesc::DOMElement* s = domHelper::FirstChildElementGet(element);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s), u"a_\t\r_<&");

    // A NUL inside a string is a unit like U+0001: the rest of the string stays.
    oq::rgo::String nul(u"a?b");
    *nul[1] = 0;
    // Set gets the string object itself. The Strings helper starts from pointers, whose text would
    // end at the NUL.
    DataCache::ValueArrayVq strings;
    strings.Set(8, &nul, 1);
    xercesc::DOMElement* sequence = Element();
    codec.ValuesWriteTyped(sequence, 8, 0, 0, strings);
    EXPECT_EQ(Text(domHelper::FirstChildElementGet(sequence)), u"a_b");
    // A single string is the element's own text, with no child element around it.
    xercesc::DOMElement* single = Element();
    codec.ValuesWriteTyped(single, 8, 1, 0, strings);
    EXPECT_EQ(Text(single), u"a_b");
}

TEST_F(ValueText, SingleValueTextHelpers) {
    oq::rgo::String out;
    QRV::ReferenceTokenAppend(out, -3);
    out += u' ';
    QRV::FloatValueAppend(out, 0.1f);
    out += u' ';
    QRV::FloatValueAppend(out, -std::numeric_limits<double>::infinity());
    out += u' ';
    QRV::Int64ValueAppend(out, INT64_MIN);
    EXPECT_EQ(Str(out), u"id(\"kor-3\") 0.100000001490116 -INF -9223372036854775808");
    EXPECT_EQ(QRV::DigitChar(7), u'7');
    // Takes the digits without the "kor" prefix and stops at the blank.
    EXPECT_EQ(QRV::InstanceIdTextRead(u"12 3"), 12);
}

}  // namespace
