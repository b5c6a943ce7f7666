/*
 * Reads typed values out of the text or child elements of a DOM element through the codec, and
 * checks the values, counts and error codes that come back. Tests build an element, hand it to the
 * codec with an attribute or a type tag, and look at the buffer or array it filled. Calls that are
 * expected to fail run inside BareCode, which yields the error code, or 0 for a read without an
 * error. Reference reads also go through the index double, whose known and failing ids have to be
 * set before the read.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/tests/codec_test_util.h"
#include "host/error_value.h"
#include "host/tests/host_value_util.h"
#include "platform/testing/temp_dir.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"

namespace {

// Initializing this constant makes the registration call, so no test has to make it.
const bool kLeakCheck = testhost::testing::LeakCheckRegister();

using codec_testing::InstCacheDouble;
using codec_testing::Str;
using QRV::XmlAttribute;
using testhost::testing::BareCode;

// Given as a count, it asks for everything from start to the end: start 3 in four values gives
// just the fourth.
constexpr std::int32_t kAll = XmlAttribute::kAllValues;

class ValuesRead : public codec_testing::CodecTest {
  protected:
    // The body of a destructor runs before members and bases are destroyed, so the references in
    // the buffer are released while the index and the base fixture still exist.
    ~ValuesRead() override { buffer.ReferencesRelease(); }

    // The buffer must hold i32 values. An empty buffer gives an empty vector, so one comparison
    // covers both count and content.
    std::vector<std::int32_t> I32s() const {
        std::vector<std::int32_t> values;
        for (std::int32_t i = 0; i < buffer.CountGet(); ++i)
            values.push_back(buffer.ElementGet<std::int32_t>(i));
        return values;
    }
    // Turns the references into id numbers, so a test can state the instances it expects as {1,
    // 3}.
    std::vector<std::int64_t> Ids() const {
        std::vector<std::int64_t> ids;
        for (std::int32_t i = 0; i < buffer.CountGet(); ++i)
            ids.push_back(buffer.ReferenceGet(i)->IdGet());
        return ids;
    }
    // Three strings as "s" children.
    xercesc::DOMElement* StringElement(std::initializer_list<const char16_t*> strings) {
        // The order of the list is the order of the children, and so the position that a start
        // value counts from.
        xercesc::DOMElement* element = Element();
        for (const char16_t* s : strings) domHelper::TextElementAppend(element, u"s", s);
        return element;
    }

    DataCache::ValueBufferVq buffer;
    InstCacheDouble index{entity};
};

TEST_F(ValuesRead, Windows) {
    // A code of 0 stands for a read without an error, and values is the whole buffer expected
    // afterwards.
    struct Case {
        std::uint32_t start;
        std::int32_t count;
        std::uint32_t code;
        std::vector<std::int32_t> values;
    };
    DataCache::IAttributeVq* attribute = Attribute(3);
    xercesc::DOMElement* element = Element(u"10 20 30 40");
    // Among four values, start 1 with count 2 gives 20 and 30, and a count of 5 is cut to the four
    // there are. Start 5 lies past the end position 4 and gives 14 even when all values are asked
    // for. The start with only its top bit set must be refused as too large, not taken for a
    // negative number.
    for (const Case& c :
         {Case{1, 2, 0, {20, 30}}, Case{3, kAll, 0, {40}}, Case{0, kAll, 0, {10, 20, 30, 40}},
          Case{5, kAll, 14, {}}, Case{5, 1, 14, {}}, Case{0, 5, 0, {10, 20, 30, 40}},
          Case{0x80000000u, 1, 14, {}}}) {
        // Without this, a refused read would show the values of the case before it.
        buffer.Clear();
        EXPECT_EQ(BareCode([&] {
                      codec.ValuesRead(element, nullptr, attribute, c.start, c.count, buffer);
                  }),
                  c.code)
            << c.start << " " << c.count;
        EXPECT_EQ(I32s(), c.values) << c.start << " " << c.count;
    }
    // Nothing to read leaves the buffer as it was: all remaining from the end, a negative count.
    buffer.Set(3, std::vector<std::int32_t>{1, 2, 3}.data(), 3);
    codec.ValuesRead(element, nullptr, attribute, 4, kAll, buffer);
    codec.ValuesRead(element, nullptr, attribute, 0, -5, buffer);
    EXPECT_EQ(I32s(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ValuesRead, StorageIsBoundByTheText) {
    DataCache::IAttributeVq* attribute = Attribute(6);
    xercesc::DOMElement* element = Element(u"10 20");
    // A billion doubles would take 8 GB. With large requests failing above 1 MiB, the read
    // succeeds only if storage is sized by the two numbers in the text and not by the count asked
    // for.
    stored.host.FailAbove(1 << 20);
    codec.ValuesRead(element, nullptr, attribute, 0, 1000000000, buffer);
    ASSERT_EQ(buffer.CountGet(), 2);
    EXPECT_EQ(buffer.ElementGet<double>(1), 20.0);
    stored.host.FaultsReset();

    // A window at the end reads 0 values without an error.
    buffer.Clear();
    codec.ValuesRead(element, nullptr, attribute, 2, 1, buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    // A single string without text still counts as one value, so start 1 is its end and not an
    // error.
    xercesc::DOMElement* single = Element();
    DataCache::ValueBufferVq strings;
    codec.ValuesRead(single, nullptr, Attribute(8, 0, 1), 1, 1, strings);
    EXPECT_EQ(strings.CountGet(), 0);
}

TEST_F(ValuesRead, ElementsWithoutText) {
    xercesc::DOMElement* element = Element();
    // Reading all of nothing is fine, but asking for one value is an error. Its code depends on
    // the attribute: 35 when the second argument is 1, 14 when it is 0.
    codec.ValuesRead(element, nullptr, Attribute(3, 1, -1), 0, kAll, buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(
        BareCode([&] { codec.ValuesRead(element, nullptr, Attribute(3, 1, -1), 0, 1, buffer); }),
        35u);
    EXPECT_EQ(
        BareCode([&] { codec.ValuesRead(element, nullptr, Attribute(3, 0, -1), 0, 1, buffer); }),
        14u);
}

TEST_F(ValuesRead, Strings) {
    DataCache::IAttributeVq* sequence = Attribute(8);
    xercesc::DOMElement* three = StringElement({u"a", u"b", u"c"});
    codec.ValuesRead(three, nullptr, sequence, 1, kAll, buffer);
    ASSERT_EQ(buffer.CountGet(), 2);
    EXPECT_EQ(Str(buffer.StringGet(0)), u"b");
    EXPECT_EQ(Str(buffer.StringGet(1)), u"c");
    // Three strings allow the starts 0 to 3, the last of which reads nothing.
    EXPECT_EQ(BareCode([&] { codec.ValuesRead(three, nullptr, sequence, 4, 1, buffer); }), 14u);

    DataCache::ValueBufferVq none;
    // A string sequence without children reads as empty even when two values are asked for, unlike
    // the number attributes without text above.
    codec.ValuesRead(Element(), nullptr, sequence, 0, 2, none);
    EXPECT_EQ(none.CountGet(), 0);

    DataCache::IAttributeVq* single = Attribute(8, 0, 1);
    xercesc::DOMElement* empty = Element();
    // A single string has a value even where the element has no text: the empty string.
    EXPECT_EQ(codec.ValueCountGet(empty, single), 1);
    DataCache::ValueBufferVq one;
    codec.ValuesRead(empty, nullptr, single, 0, kAll, one);
    ASSERT_EQ(one.CountGet(), 1);
    EXPECT_EQ(Str(one.StringGet()), u"");
    // A single string has one place: start 1 reads nothing, start 2 is out of range.
    EXPECT_EQ(BareCode([&] { codec.ValuesRead(empty, nullptr, single, 2, 1, one); }), 14u);
}

TEST_F(ValuesRead, DanglingReferencesAreLoggedAndSkipped) {
    index.known = {1, 3};
    xercesc::DOMElement* element =
        Element(u"#xpointer(id(\"kor1\") id(\"kor2\") id(\"kor3\") id(\"kor4\"))");
    // The count is of resolved references, not of list entries. kor1 fills the first place, kor2
    // is logged and skipped, kor3 fills the second, and kor4 is not looked up, which makes three
    // index calls.
    codec.ValuesRead(element, &index, Attribute(9), 0, 2, buffer);
    EXPECT_EQ(Ids(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(logLines, u"Warning: Invalid reference (kor2) found.\n");
    EXPECT_EQ(index.calls, 3u);
}

TEST_F(ValuesRead, OtherIndexErrorsStopTheRead) {
    index.known = {1, 2, 3};
    // Looking up instance 5 fails with code 80, which is not treated as a dangling reference.
    index.fail[5] = 80;
    xercesc::DOMElement* element = Element(u"#xpointer(id(\"kor1\") id(\"kor2\") id(\"kor5\"))");
    // The error is caught as a host value here, since BareCode would give the number without the
    // message text.
    const DataCache::ToIntMsgVq error = oq::host::testing::HostValueOf(
        [&] { codec.ValuesRead(element, &index, Attribute(9), 0, kAll, buffer); });
    EXPECT_EQ(error.CodeGet(), 80u);
    EXPECT_EQ(oq::host::testing::Text(error),
              u"XmlAttribute(860): ERROR(80): Found reference to nonexistant instance kor5.");
    // kor1 and kor2 were resolved before the failure, yet none of the list reaches the buffer.
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(entity->RefsGet(), 0u);  // the adaptors made before the failure are released

    // The last id lacks the kor prefix, so the failure again follows two good entries.
    xercesc::DOMElement* malformed = Element(u"#xpointer(id(\"kor1\") id(\"kor2\") id(\"x3\"))");
    EXPECT_EQ(BareCode([&] { codec.ValuesRead(malformed, &index, Attribute(9), 0, 3, buffer); }),
              28u);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(entity->RefsGet(), 0u);
}

TEST_F(ValuesRead, WithoutAnIndexNothingIsResolved) {
    xercesc::DOMElement* element = Element(u"#xpointer(id(\"kor1\") id(\"kor2\"))");
    // A null index is no error: a well-formed list gives no values.
    codec.ValuesRead(element, nullptr, Attribute(9), 0, kAll, buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(index.calls, 0u);
    // The syntax is still checked without an index, so a malformed id fails as before.
    xercesc::DOMElement* malformed = Element(u"#xpointer(id(\"x1\"))");
    EXPECT_EQ(BareCode([&] { codec.ValuesRead(malformed, nullptr, Attribute(9), 0, 1, buffer); }),
              28u);
}

TEST_F(ValuesRead, RefusedTypesLeaveTheBuffer) {
    xercesc::DOMElement* element = Element(u"1 2");
    // The 7 is a marker that shows whether a refused read touched the buffer.
    buffer.Set(3, std::vector<std::int32_t>{7}.data(), 1);
    for (const auto& [type, code] :
         {std::pair{0u, 23u}, std::pair{10u, 20u}, std::pair{15u, 20u}}) {
        EXPECT_EQ(
            BareCode([&] { codec.ValuesRead(element, nullptr, Attribute(type), 0, 1, buffer); }),
            code)
            << type;
        EXPECT_EQ(I32s(), std::vector<std::int32_t>{7});
    }
    // Type 7 fails on this text with 71, and here the old value is gone: the buffer ends up empty.
    EXPECT_EQ(BareCode([&] { codec.ValuesRead(element, nullptr, Attribute(7), 0, kAll, buffer); }),
              71u);
    EXPECT_EQ(buffer.CountGet(), 0);
}

TEST_F(ValuesRead, ReadAll) {
    // Starting with a 9 in the array shows that each read replaces the earlier content.
    DataCache::ValueArrayVq array = codec_testing::Array<std::int32_t>(3, {9});
    // Null text empties the array and sets its type tag to 0, not to the requested 3.
    codec.ValuesReadAll(nullptr, nullptr, 3, array);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(array.TypeGet(), 0u);
    // Text read as type 8 is one string and is not split at the blank.
    codec.ValuesReadAll(u"a b", nullptr, 8, array);
    ASSERT_EQ(array.CountGet(), 1);
    EXPECT_EQ(Str(array.StringGet()), u"a b");
    codec.ValuesReadAll(u"1 2 3", nullptr, 3, array);
    ASSERT_EQ(array.CountGet(), 3);
    EXPECT_EQ(array.ElementGet<std::int32_t>(2), 3);
    // Empty text is one empty string for type 8, while blanks alone are no values for the numeric
    // type 6.
    codec.ValuesReadAll(u"", nullptr, 8, array);
    ASSERT_EQ(array.CountGet(), 1);
    EXPECT_EQ(Str(array.StringGet()), u"");
    codec.ValuesReadAll(u"  ", nullptr, 6, array);
    EXPECT_EQ(array.CountGet(), 0);
    EXPECT_EQ(BareCode([&] { codec.ValuesReadAll(u"", nullptr, 9, array); }), 23u);
}

TEST_F(ValuesRead, InstanceAttributes) {
    buffer.Set(6, std::vector<double>{1.0, 2.0}.data(), 2);
    // An element without text must empty the buffer but keep its type and storage, so the capacity
    // is compared later.
    const std::int32_t capacity = buffer.CapacityGet();
    codec.InstanceAttrValuesRead(Element(), nullptr, 6, 0, buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(buffer.TypeGet(), 6u);
    EXPECT_EQ(buffer.CapacityGet(), capacity);
    // While a write is open on the buffer the read is refused with 65. WriteAbort has to end it
    // before the buffer is used again.
    ASSERT_NE(buffer.WriteBegin(6, 1), nullptr);
    EXPECT_EQ(BareCode([&] { codec.InstanceAttrValuesRead(Element(), nullptr, 6, 0, buffer); }),
              65u);
    buffer.WriteAbort();

    codec.InstanceAttrValuesRead(Element(u"4 5"), nullptr, 3, 0, buffer);
    EXPECT_EQ(I32s(), (std::vector<std::int32_t>{4, 5}));
    DataCache::ValueBufferVq strings;
    codec.InstanceAttrValuesRead(StringElement({u"x", u"y"}), nullptr, 8, 0, strings);
    ASSERT_EQ(strings.CountGet(), 2);
    EXPECT_EQ(Str(strings.StringGet(1)), u"y");
    // With 1 as the fourth argument the element's whole text is one string; with 0, as above, the
    // strings come from the children.
    codec.InstanceAttrValuesRead(Element(u"whole text"), nullptr, 8, 1, strings);
    ASSERT_EQ(strings.CountGet(), 1);
    EXPECT_EQ(Str(strings.StringGet()), u"whole text");
}

TEST_F(ValuesRead, Counts) {
    // Runs of blanks, tabs and line ends separate values and add none at either end.
    EXPECT_EQ(codec.ValueCountGet(Element(u" 1 2\t3\n"), Attribute(3)), 3);
    EXPECT_EQ(codec.ValueCountGet(Element(), Attribute(3)), 0);
    EXPECT_EQ(codec.ValueCountGet(StringElement({u"a", u"b"}), Attribute(8)), 2);
    // The text is no reference list, so counting it as type 9 is an error and not 0.
    EXPECT_EQ(BareCode([&] { codec.ValueCountGet(Element(u"1 2"), Attribute(9)); }), 23u);
    EXPECT_EQ(codec.ValueCountGet(u"1 2", QRV::ValueDescriptor::Of(3, false)), 2);
    EXPECT_EQ(codec.ValueCountGet(Element(u"1 2"), QRV::ValueDescriptor::Of(6, false)), 2);

    // The lean reads of texts and strings.
    codec.TextValuesParse(8, 0, 1, u"one text", nullptr, buffer);
    EXPECT_EQ(Str(buffer.StringGet()), u"one text");
    EXPECT_EQ(BareCode([&] { codec.TextValuesParse(8, 1, 1, nullptr, nullptr, buffer); }), 14u);
    DataCache::ValueBufferVq numbers;
    // Start 1 with count 5 is cut to the two values left, 2 and 3.
    codec.TextValuesParse(3, 1, 5, u"1 2 3", nullptr, numbers);
    EXPECT_EQ(numbers.CountGet(), 2);
    DataCache::ValueBufferVq strings;
    codec.StringsRead(StringElement({u"a", u"b"}), std::uint8_t{0}, 1, kAll, strings);
    ASSERT_EQ(strings.CountGet(), 1);
    EXPECT_EQ(Str(strings.StringGet()), u"b");
}

// 100k references to instances that are gone: no value, one warning line each, and nothing per
// line beyond a buffered write of the log file.
TEST_F(ValuesRead, ManyDanglingReferencesToALogFile) {
    // Declared first and so destroyed last, after the log and the stream that use a file in it.
    oq::testing::TempDir temp;
    const std::u16string path = temp.Wide("codec.log");
    DataCache::Logging::ILogImp fileLog{oq::rgo::String(path.c_str()), 0};
    fileLog.OutputMaskSet(DataCache::Logging::kOutputFile);
    // A second codec sends the warnings to the file log and not to the fixture's log.
    XmlAttribute fileCodec{&fileLog};
    std::u16string text = u"#xpointer(";
    constexpr int kCount = 100000;
    for (int i = 1; i <= kCount; ++i) {
        if (i != 1) text += u' ';
        const std::string id = std::to_string(i);
        text += u"id(\"kor" + std::u16string(id.begin(), id.end()) + u"\")";
    }
    text += u")";
    xercesc::DOMElement* element = Element(text.c_str());
    // No known ids are set in the index, so each lookup finds nothing.
    fileCodec.ValuesRead(element, &index, Attribute(9), 0, kAll, buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    EXPECT_EQ(index.calls, static_cast<std::uint32_t>(kCount));
    // Lines may still be in the log's buffer; they must reach the file before it is read.
    fileLog.Flush();

    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string lines;
    // Each character is two bytes, low byte first. Starting at 2 passes over the two bytes ahead
    // of the first line, and the i + 1 test keeps an odd last byte from being read as half a pair.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        lines += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    std::size_t count = 0;
    for (const char16_t unit : lines) count += unit == u'\n';
    EXPECT_EQ(count, static_cast<std::size_t>(kCount));
    EXPECT_EQ(lines.substr(0, lines.find(u'\n') + 1),
              u"Warning: Invalid reference (kor1) found.\n");
    const std::u16string last = u"Warning: Invalid reference (kor100000) found.\n";
    // The sizes are unsigned, so a shorter log would make the subtraction below wrap around.
    ASSERT_GE(lines.size(), last.size());
    EXPECT_EQ(lines.substr(lines.size() - last.size()), last);
    fileLog.Close();
}

}  // namespace
