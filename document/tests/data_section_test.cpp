/*
 * Drives a QRV::ToData section over a small parsed header and checks what each call leaves in the
 * DOM, in the bulk blocks of a fake include and in the include's call log. A test first calls
 * Section, then acts through Set, Replace and Read, which wrap plain ids and arrays into host
 * instances and records. Results are compared from both sides: Xml shows the element as the
 * section's index finds it, and include.Block shows the values stored outside it. The fixture
 * holds one section at a time, so a test must release the current one before calling Section
 * again.
 */
#include "document/data_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <xercesc/dom/DOMException.hpp>

#include "document/tests/document_fixture.h"
#include "document/tests/fake_include.h"
#include "host/error_value.h"
#include "host/value_record.h"
#include "platform/testing/fault_sweep.h"
#include "testhost/instance.h"
#include "testhost/value_sink.h"
#include "testhost/value_source.h"

namespace {

using document_testing::Array;
using document_testing::BareCode;
using document_testing::Doubles;
using document_testing::Ints;
using document_testing::Str;
using document_testing::Strings;
using document_testing::Texts;
using oq::host::testing::HostValueOf;
using oq::host::testing::Text;
using oq::xml::testing::Serialise;
using Calls = std::vector<std::string>;

// Used as a count that means up to the last value: with five values stored, a read from 0 with
// this count returns five.
constexpr std::int32_t kAll = 0x7FFFFFFF;

class DataSectionTest : public document_testing::DocumentTest {
  protected:
    // The base constructor has already made meas, so the extra attribute can be added here, before
    // any section is created over the model.
    DataSectionTest() { started = meas->AttributeCreate(u"started", 7, 0, 1); }

    // The host instances go first and then the section, whose count must drop to zero; a reference
    // kept by an instance or leaked by a test would show here. The base part runs last, so the log
    // capture stays on while the section is released.
    void TearDown() override {
        for (DataCache::IPluginInstanceVq* instance : instances) instance->Release();
        if (section != nullptr) {
            EXPECT_EQ(section->Release(), 0u);
        }
        DocumentTest::TearDown();
    }

    // A data section over the header's data, in bulk mode `mode`, with the fake include or none.
    QRV::ToData* Section(const std::u16string& content, std::uint32_t mode = 1,
                         bool withInclude = true, std::uint8_t forced = 0) {
        // Header replaces the fixture's parser, so elements taken from an earlier header must not
        // be used after this.
        data = Header(content);
        section = QRV::ToData::Create(root.Get(), &log, data, withInclude ? &include : nullptr,
                                      mode, &forced);
        return section;
    }
    // A host instance of the id (released by the fixture).
    DataCache::IPluginInstanceVq* Inst(std::int64_t id, DataCache::IEntityVq* entity = nullptr) {
        // Every call makes a new host object, even for an id used before. Set(1, ...) followed by
        // Read(1, ...) therefore also shows that the section finds an instance by entity and id,
        // not by object.
        instances.push_back(testhost::Instance::Create(id, entity != nullptr ? entity : meas));
        return instances.back();
    }
    // The start of a record counts from 1, while the start of a Read counts from 0. The record is
    // sized from the array, so both have the same count.
    static DataCache::ValueRecordVq Record(DataCache::IAttributeVq* attribute, std::int32_t start,
                                           const DataCache::ValueArrayVq& values) {
        DataCache::ValueRecordVq record(attribute, start, values.CountGet());
        record.ValuesGet() = values;
        return record;
    }
    void Set(std::int64_t id, DataCache::IAttributeVq* attribute, std::int32_t start,
             const DataCache::ValueArrayVq& values) {
        DataCache::ValueRecordVq record = Record(attribute, start, values);
        section->AttributeValueSet(Inst(id), record);
    }
    // The start is fixed at 1 because a replace puts in a whole new value; there is no old part
    // left to write beside.
    void Replace(std::int64_t id, DataCache::IAttributeVq* attribute,
                 const DataCache::ValueArrayVq& values) {
        DataCache::ValueRecordVq record = Record(attribute, 1, values);
        section->AttributeValueReplace(Inst(id), record);
    }
    // When the section writes nothing, the result is a default buffer. Tests that must tell an
    // untouched buffer from an empty result therefore pass a filled one of their own.
    DataCache::ValueBufferVq Read(std::int64_t id, DataCache::IAttributeVq* attribute,
                                  std::int64_t start = 0, std::int32_t count = kAll) {
        DataCache::ValueBufferVq buffer;
        section->AttributeValueGet(Inst(id), attribute, &start, &count, buffer);
        return buffer;
    }
    // The instance element as text.
    std::u16string Xml(std::int64_t id) {
        // The lookup goes through the section's index rather than the data element, so it also
        // proves that the index leads to the right element. Ids are narrowed to 32 bits, which is
        // enough for those written in the headers.
        return Serialise(section->IndexGet().ElementFind(static_cast<std::int32_t>(id)));
    }

    testhost::Attribute* started;
    document_testing::FakeInclude include;
    xercesc::DOMElement* data = nullptr;
    // Holds one reference, given up in TearDown. Section overwrites it without releasing the old
    // one.
    QRV::ToData* section = nullptr;
    // One reference for each entry. Instances returned by InstanceCreate are added here too when a
    // test wants them released at the end.
    std::vector<DataCache::IPluginInstanceVq*> instances;
};

// The first write from start 1 creates the block and leaves only its id in the element. From then
// on the id decides the road, so the second write changes the same block and the XML stays as it
// is.
TEST_F(DataSectionTest, FirstBulkWriteMakesABlockAndLaterWritesGoIntoIt) {
    Section(u"<Meas id=\"kor1\"/>");
    Set(1, samples, 1, Array<std::int32_t>(3, {1, 2, 3}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Ints(include.Block("inc0")), (std::vector<std::int32_t>{1, 2, 3}));
    // Start 5 on three values leaves position 4 unwritten. It is filled with 0, giving 1 2 3 0 7
    // and a count of 5.
    Set(1, samples, 5, Array<std::int32_t>(3, {7}));
    EXPECT_EQ(include.blocks.size(), 1u);
    EXPECT_EQ(Ints(include.Block("inc0")), (std::vector<std::int32_t>{1, 2, 3, 0, 7}));
    EXPECT_EQ(Ints(Read(1, samples)), (std::vector<std::int32_t>{1, 2, 3, 0, 7}));
    EXPECT_EQ(section->ValueCountGet(Inst(1), samples), 5u);
    EXPECT_EQ(section->ValueCountGet32(Inst(1), samples), 5u);
    // The type is asked for once, before the block is created, and not again for the second write.
    // The read asks for the count before the values, and each of the two count calls adds one more
    // question.
    EXPECT_EQ(include.calls, (Calls{"DataTypeSupported 3", "BlockCreateWithValues inc0",
                                    "ValuesWrite inc0", "ValueCountGet inc0", "ValuesRead inc0",
                                    "ValueCountGet inc0", "ValueCountGet inc0"}));
}

// A new block can only begin at its first value. Start 2 with nothing stored gives 14, and neither
// an empty samples element nor a block is left.
TEST_F(DataSectionTest, FirstBulkWriteAtAnotherStartCreatesNothing) {
    Section(u"<Meas id=\"kor1\"/>");
    EXPECT_EQ(BareCode([&] { Set(1, samples, 2, Array<std::int32_t>(3, {1})); }), 14u);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"/>");
    EXPECT_TRUE(include.blocks.empty());
}

// Each case has one reason to stay inline: the mode, an attribute not marked external, or string
// values, which stay inline even when the attribute is external and the mode is 1.
TEST_F(DataSectionTest, InlineRoads) {
    struct Case {
        const char* what;
        std::uint32_t mode;
        DataCache::IAttributeVq* attribute;
        bool strings;
        const char16_t* xml;
    };
    for (const Case& c : {
             Case{"xml mode, external", 2, samples, false,
                  u"<Meas id=\"kor1\"><samples>1 2 3</samples></Meas>"},
             Case{"bin mode, not external", 1, count, false,
                  u"<Meas id=\"kor1\"><count>1 2 3</count></Meas>"},
             Case{"bin mode, external string", 1, label, true,
                  u"<Meas id=\"kor1\"><label><s>1</s><s>2</s><s>3</s></label></Meas>"},
         }) {
        SCOPED_TRACE(c.what);
        // Section is about to overwrite the pointer, so the section of the previous case has to be
        // released here.
        if (section != nullptr) section->Release();
        Section(u"<Meas id=\"kor1\"/>", c.mode);
        DataCache::IAttributeVq* attribute = c.attribute;
        Set(1, attribute, 1,
            c.strings ? Strings({u"1", u"2", u"3"}) : Array<std::int32_t>(3, {1, 2, 3}));
        EXPECT_EQ(Xml(1), c.xml);
        EXPECT_TRUE(include.blocks.empty());
    }
    section->Release();
    // Without this, TearDown would release the old section a second time if the next Create threw
    // before the pointer was assigned.
    section = nullptr;
    // Without an include, a bulk road has nowhere to go.
    Section(u"<Meas id=\"kor1\"/>", 1, false);
    // The same write makes a block when an include is present. Here it gives 65 and does not fall
    // back to inline text.
    EXPECT_EQ(BareCode([&] { Set(1, samples, 1, Array<std::int32_t>(3, {1})); }), 65u);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"/>");
}

// Both the mode and the attribute speak for inline values here, yet the external id already in the
// element wins. Writing 8 9 at start 2 turns 1 2 3 into 1 8 9 inside the block.
TEST_F(DataSectionTest, ElementWithABlockIsWrittenThroughItInAnyMode) {
    include.blocks["inc4"] = Array<std::int32_t>(3, {1, 2, 3});
    Section(u"<Meas id=\"kor1\"><count external=\"inc4\"/></Meas>", 2);
    Set(1, count, 2, Array<std::int32_t>(3, {8, 9}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><count external=\"inc4\"/></Meas>");
    EXPECT_EQ(Ints(Read(1, count)), (std::vector<std::int32_t>{1, 8, 9}));
}

// Inline values move to a block only when the write starts at 1 and covers all of them; otherwise
// the values outside the written range would be lost.
TEST_F(DataSectionTest, BulkWritesKeepInlineValuesTheyWouldNotReplace) {
    Section(u"<Meas id=\"kor1\"><samples>1 2 3 4 5</samples></Meas>");
    Set(1, samples, 1, Array<std::int32_t>(3, {9}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples>9 2 3 4 5</samples></Meas>");
    // This write reaches the last value, 3 + 3 - 1 = 5, but leaves out the first two, so it stays
    // inline.
    Set(1, samples, 3, Array<std::int32_t>(3, {7, 7, 7}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples>9 2 7 7 7</samples></Meas>");
    EXPECT_TRUE(include.blocks.empty());
    // Five values from start 1 cover all five stored ones, so the text is dropped and a block
    // takes over.
    Set(1, samples, 1, Array<std::int32_t>(3, {1, 2, 3, 4, 5}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Ints(include.Block("inc0")), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// Level holds doubles, so an array of tag 3 is written inline although the attribute is external.
// A block would have kept the array's type instead of the attribute's.
TEST_F(DataSectionTest, NewBlockHoldsTheAttributesOwnType) {
    Section(u"<Meas id=\"kor1\"/>");
    Set(1, level, 1, Array<std::int32_t>(3, {1, 2, 3}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><level>1 2 3</level></Meas>");
    // The inline text carries no type of its own, and the read gives tag 6, the attribute's type,
    // not the tag 3 that was written.
    const DataCache::ValueBufferVq read = Read(1, level);
    EXPECT_EQ(read.TypeGet(), 6u);
    EXPECT_EQ(Doubles(read), (std::vector<double>{1, 2, 3}));
    // The tag now matches the attribute and the three values cover the three inline ones, so both
    // conditions for a block are met.
    Set(1, level, 1, Array<double>(6, {4, 5, 6}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><level external=\"inc0\"/></Meas>");
    EXPECT_EQ(include.Block("inc0").TypeGet(), 6u);
}

// Setting an empty array neither clears stored values nor creates an element for count, and the
// include is not even asked about the type. Replace differs: there an empty array removes the
// value.
TEST_F(DataSectionTest, EmptyRecordWritesNothing) {
    Section(u"<Meas id=\"kor1\"><samples>1 2 3</samples></Meas>");
    DataCache::ValueArrayVq empty;
    empty.Set(3, nullptr, 0);
    Set(1, samples, 1, empty);
    Set(1, count, 1, empty);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples>1 2 3</samples></Meas>");
    EXPECT_TRUE(include.calls.empty());
    DataCache::ValueRecordVq bare;
    // A record built without an attribute is an error, 21, and does not pass as an empty one.
    EXPECT_EQ(BareCode([&] { section->AttributeValueSet(Inst(1), bare); }), 21u);
}

// The element names a block that no include can supply. Reads, writes, counts and deletes all give
// 65, and the final comparison shows that none of them changed the element before failing.
TEST_F(DataSectionTest, BlockWithoutIncludeGivesInternalErrorEverywhere) {
    Section(u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>", 1, false);
    const std::u16string before = Xml(1);
    EXPECT_EQ(BareCode([&] { Read(1, samples); }), 65u);
    EXPECT_EQ(BareCode([&] { section->ValueCountGet(Inst(1), samples); }), 65u);
    EXPECT_EQ(BareCode([&] { Set(1, samples, 1, Array<std::int32_t>(3, {1})); }), 65u);
    EXPECT_EQ(BareCode([&] { Replace(1, samples, Array<std::int32_t>(3, {1})); }), 65u);
    EXPECT_EQ(BareCode([&] { section->ValueCountSet(Inst(1), samples, 2); }), 65u);
    // Count 0 would remove the element, so this checks that the include is needed before the
    // element may go.
    EXPECT_EQ(BareCode([&] { section->ValueCountSet(Inst(1), samples, 0); }), 65u);
    EXPECT_EQ(BareCode([&] { section->InstanceDelete(Inst(1)); }), 65u);
    EXPECT_EQ(Xml(1), before);
}

TEST_F(DataSectionTest, CountSet) {
    include.blocks["inc0"] = Array<std::int32_t>(3, {1, 2, 3});
    Section(u"<Meas id=\"kor1\"><samples external=\"inc0\"/><count>1 2 3</count></Meas>");
    // The block is deleted before the element is touched. When that delete fails, the element
    // still names the block and the error reaches the caller.
    include.deleteThrows = 83;
    EXPECT_EQ(BareCode([&] { section->ValueCountSet(Inst(1), samples, 0); }), 83u);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples external=\"inc0\"/><count>1 2 3</count></Meas>");
    include.deleteThrows = 0;
    include.calls.clear();
    // This is 4294967298, whose low 32 bits are 2. Cut to 32 bits it would silently shorten the
    // values to two.
    const std::uint64_t huge = (std::uint64_t{1} << 32) + 2;
    EXPECT_EQ(BareCode([&] { section->ValueCountSet(Inst(1), samples, huge); }), 14u);
    // The count is refused before the include is called, so the block cannot have been changed.
    EXPECT_TRUE(include.calls.empty());
    section->ValueCountSet(Inst(1), samples, 2);
    EXPECT_EQ(Ints(include.Block("inc0")), (std::vector<std::int32_t>{1, 2}));
    // For inline values a count above the stored one changes nothing, so the same number that
    // gives 14 for a block is accepted here and the three values stay.
    section->ValueCountSet(Inst(1), count, huge);
    EXPECT_EQ(Ints(Read(1, count)), (std::vector<std::int32_t>{1, 2, 3}));
    section->ValueCountSet(Inst(1), count, 2);
    EXPECT_EQ(Ints(Read(1, count)), (std::vector<std::int32_t>{1, 2}));
    // Level has no element, and setting a count does not create one, as the bare element at the
    // end shows.
    section->ValueCountSet(Inst(1), level, 3);
    // Count 0 removes both the block and the element that names it, so no id without a block is
    // left.
    section->ValueCountSet(Inst(1), samples, 0);
    EXPECT_TRUE(include.blocks.empty());
    section->ValueCountSet(Inst(1), count, 0);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"/>");
    EXPECT_EQ(section->ValueCountGet(Inst(1), count), 0u);
}

// If the new value cannot be written, the old one must still be there. The new element is
// therefore added first, which also explains why a replaced attribute ends up last among its
// siblings.
TEST_F(DataSectionTest, ReplaceWritesTheNewValueBeforeDroppingTheOld) {
    Section(u"<Meas id=\"kor1\"><samples>1 2 3</samples><count>4</count></Meas>");
    // Makes the creation of the new block fail with 83 while the old inline values are still in
    // place.
    include.readOnly = true;
    EXPECT_EQ(BareCode([&] { Replace(1, samples, Array<std::int32_t>(3, {9})); }), 83u);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><samples>1 2 3</samples><count>4</count></Meas>");
    include.readOnly = false;
    Replace(1, samples, Array<std::int32_t>(3, {5, 6}));
    // Samples stood before count and now follows it, because the new element was appended before
    // the old one was removed.
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><count>4</count><samples external=\"inc0\"/></Meas>");
    Replace(1, count, Array<std::int32_t>(3, {7}));
    Replace(1, samples, Array<std::int32_t>(3, {8}));
    // Replacing count puts it last, and replacing samples then moves that one behind it. The new
    // block is inc1, and inc0 is gone, so a replace does not write into the old block.
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><count>7</count><samples external=\"inc1\"/></Meas>");
    EXPECT_EQ(include.blocks.size(), 1u);
    EXPECT_EQ(Ints(include.Block("inc1")), (std::vector<std::int32_t>{8}));
    // A failing delete of the old block takes the new value back.
    include.deleteThrows = 37;
    // Only the delete of the old block fails. The delete of the newly made block can still
    // succeed, which the rollback needs to get back to one block.
    include.deleteThrowsId = "inc1";
    EXPECT_EQ(BareCode([&] { Replace(1, samples, Array<std::int32_t>(3, {2})); }), 37u);
    EXPECT_EQ(include.blocks.size(), 1u);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><count>7</count><samples external=\"inc1\"/></Meas>");
    include.deleteThrows = 0;
    DataCache::ValueArrayVq empty;
    empty.Set(3, nullptr, 0);
    // An empty array leaves nothing to write, so only the removal of the old element and its block
    // remains.
    Replace(1, samples, empty);
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><count>7</count></Meas>");
    EXPECT_TRUE(include.blocks.empty());
}

// A missing element is an error only for an attribute that is required and has no default. Count
// is optional and unit has a default, so both reads succeed without writing anything.
TEST_F(DataSectionTest, MissingValueElements) {
    Section(u"<Meas id=\"kor1\"/>");
    const DataCache::ToIntMsgVq error = HostValueOf([&] { Read(1, gain); });
    EXPECT_EQ(error.CodeGet(), 35u);
    EXPECT_EQ(Text(error),
              u"QRVData(521): ERROR(35): The attribute 'Meas.gain' is missing, but it is not "
              u"optional.");
    for (DataCache::IAttributeVq* attribute : {static_cast<DataCache::IAttributeVq*>(count),
                                               static_cast<DataCache::IAttributeVq*>(unit)}) {
        DataCache::ValueBufferVq buffer;
        // The 5 makes an untouched buffer visible. For unit it also shows that the default value
        // is not filled in by this read.
        buffer.ValueSet(std::int32_t{5});
        const std::int64_t start = 0;
        const std::int32_t n = kAll;
        section->AttributeValueGet(Inst(1), attribute, &start, &n, buffer);
        EXPECT_EQ(Ints(buffer), (std::vector<std::int32_t>{5}));
    }
    // Count is optional, but the instance itself does not exist, and that gives 34 instead of
    // leaving the buffer alone.
    EXPECT_EQ(BareCode([&] { Read(2, count); }), 34u);
}

// With the flag set, the unknown item zzz reads as off, the first item of the enumeration, and the
// header text keeps zzz. With the flag at 0 the text is returned as it stands.
TEST_F(DataSectionTest, ForcedReadOnlyReadsUnknownItemsAsTheFirst) {
    Section(u"<Meas id=\"kor1\"><mode>zzz</mode></Meas>", 1, true, 1);
    EXPECT_EQ(Texts(Read(1, mode)), (std::vector<std::u16string>{u"off"}));
    EXPECT_EQ(Xml(1), u"<Meas id=\"kor1\"><mode>zzz</mode></Meas>");
    section->Release();
    Section(u"<Meas id=\"kor1\"><mode>zzz</mode></Meas>", 1, true, 0);
    EXPECT_EQ(Texts(Read(1, mode)), (std::vector<std::u16string>{u"zzz"}));
}

// Odd header text has three outcomes: an unknown reference is skipped with a warning, text that is
// no number reads as 0, and the malformed started value and reference raise errors.
TEST_F(DataSectionTest, HeaderInputIsReadByTheCodecsRules) {
    Section(
        u"<Meas id=\"kor1\"><channel>#xpointer(id(\"kor1\") id(\"kor99\") id(\"kor2\"))</channel>"
        u"<count>abc</count><started>2024</started></Meas><Channel id=\"kor2\">"
        u"<channel>kor1</channel></Channel>");
    const DataCache::ValueBufferVq references = Read(1, relation);
    // Three ids are listed but kor99 has no element, so two remain, in their written order. The
    // first is a Meas although the relation points to Channel: the entity comes from the element
    // found, not from the relation.
    ASSERT_EQ(references.CountGet(), 2);
    EXPECT_EQ(references.ReferenceGet(0)->IdGet(), 1);
    EXPECT_EQ(references.ReferenceGet(0)->EntityGet(), meas);
    EXPECT_EQ(references.ReferenceGet(1)->IdGet(), 2);
    EXPECT_EQ(references.ReferenceGet(1)->EntityGet(), channel);
    // References read into a buffer belong to the caller, one for each entry, and would otherwise
    // leak.
    for (std::int32_t i = 0; i < 2; ++i) references.ReferenceGet(i)->Release();
    EXPECT_NE(logLines.find(u"Warning: Invalid reference (kor99) found."), std::u16string::npos);
    EXPECT_EQ(Ints(Read(1, count)), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(BareCode([&] { Read(1, started); }), 71u);
    // The text kor1 names an existing instance but lacks the xpointer form, so the read gives 23
    // instead of resolving it.
    testhost::Attribute* reference = channel->RelationCreate(u"channel", meas, 0, -1, 2);
    EXPECT_EQ(BareCode([&] { Read(2, reference); }), 23u);
}

// Five children lead to four sink calls: count, name, and two for the instance attributes, a begin
// and then g. The element other has no attribute in the model, and channel is a relation.
TEST_F(DataSectionTest, InstanceValuesSkipRelationsAndUnknownElements) {
    Section(
        u"<Meas id=\"kor1\"><count>1 2</count><other>x</other><channel>#xpointer(id(\"kor1\"))"
        u"</channel><name>n</name><instance_attributes><double_attribute name=\"g\">2"
        u"</double_attribute></instance_attributes></Meas>");
    testhost::ValueSink sink;
    section->InstanceValuesGet(Inst(1), &sink);
    const auto& calls = sink.CallsGet();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0]->kind, testhost::ValueSink::Kind::AttributeValues);
    EXPECT_EQ(Str(calls[0]->name), u"count");
    EXPECT_EQ(Ints(calls[0]->values), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Str(calls[1]->name), u"name");
    EXPECT_EQ(Texts(calls[1]->values), (std::vector<std::u16string>{u"n"}));
    EXPECT_EQ(calls[2]->kind, testhost::ValueSink::Kind::InstanceAttributesBegin);
    EXPECT_EQ(calls[3]->kind, testhost::ValueSink::Kind::InstanceAttribute);
    EXPECT_EQ(Str(calls[3]->name), u"g");
    EXPECT_EQ(Doubles(calls[3]->values), (std::vector<double>{2}));
}

// An empty block is still reported to a sink, with zero values, while a read of it into a buffer
// leaves the earlier content in place.
TEST_F(DataSectionTest, EmptyBulkReadsLeaveTheBufferAlone) {
    include.blocks["inc0"] = Array<std::int32_t>(3, {});
    include.blocks["inc1"] = Array<std::int32_t>(3, {1, 2});
    Section(u"<Meas id=\"kor1\"><samples external=\"inc0\"/><count external=\"inc1\"/></Meas>");
    testhost::ValueSink sink;
    section->InstanceValuesGet(Inst(1), &sink);
    ASSERT_GE(sink.CallsGet().size(), 2u);
    EXPECT_EQ(sink.CallsGet()[0]->values.CountGet(), 0);
    EXPECT_EQ(Ints(sink.CallsGet()[1]->values), (std::vector<std::int32_t>{1, 2}));
    include.calls.clear();
    DataCache::ValueBufferVq buffer(3, Array<std::int32_t>(3, {4, 5, 6}).DataGet(), 3);
    const std::int64_t start = 0;
    const std::int32_t none = 0;
    section->AttributeValueGet(Inst(1), count, &start, &none, buffer);
    section->AttributeValueGet(Inst(1), samples, &start, &none, buffer);
    const std::int32_t all = kAll;
    section->AttributeValueGet(Inst(1), samples, &start, &all, buffer);
    EXPECT_EQ(Ints(buffer), (std::vector<std::int32_t>{4, 5, 6}));
    // The two reads with count 0 return without asking the include. The third asks for the size of
    // inc0, learns that it is 0 and never reads values.
    EXPECT_EQ(include.calls, (Calls{"ValueCountGet inc0"}));
}

// The same window rules hold for a block and for inline values: a negative start gives 14, while a
// negative count is accepted and reads nothing.
TEST_F(DataSectionTest, HostWindowsAreCheckedFirst) {
    include.blocks["inc0"] = Array<std::int32_t>(3, {1, 2});
    Section(u"<Meas id=\"kor1\"><samples external=\"inc0\"/><count>1 2 3</count></Meas>");
    for (DataCache::IAttributeVq* attribute : {static_cast<DataCache::IAttributeVq*>(samples),
                                               static_cast<DataCache::IAttributeVq*>(count)}) {
        DataCache::ValueBufferVq buffer(3, Array<std::int32_t>(3, {4}).DataGet(), 1);
        std::int64_t start = -1;
        std::int32_t n = 1;
        EXPECT_EQ(
            BareCode([&] { section->AttributeValueGet(Inst(1), attribute, &start, &n, buffer); }),
            14u);
        start = 0;
        n = -1;
        section->AttributeValueGet(Inst(1), attribute, &start, &n, buffer);
        EXPECT_EQ(Ints(buffer), (std::vector<std::int32_t>{4}));
    }
    // This is 4294967297, whose low 32 bits are 1. Cut to 32 bits it would return the second
    // value, 2, instead of giving 14.
    std::int64_t start = (std::int64_t{1} << 32) + 1;
    std::int32_t n = 1;
    DataCache::ValueBufferVq buffer;
    EXPECT_EQ(BareCode([&] { section->AttributeValueGet(Inst(1), count, &start, &n, buffer); }),
              14u);
    // All the windows above were settled from their numbers alone, before the include was needed.
    EXPECT_TRUE(include.calls.empty());
}

// Deleting an instance also deletes each block its elements name, in element order. The inline
// count between them causes no call.
TEST_F(DataSectionTest, DeleteRemovesTheBlocksFirst) {
    include.blocks["inc0"] = Array<std::int32_t>(3, {1});
    include.blocks["inc1"] = Array<double>(6, {2});
    Section(
        u"<Meas id=\"kor1\"><samples external=\"inc0\"/><count>3</count>"
        u"<level external=\"inc1\"/></Meas><Meas id=\"kor2\"/>");
    section->InstanceDelete(Inst(1));
    EXPECT_EQ(include.calls, (Calls{"BlockDelete inc0", "BlockDelete inc1"}));
    EXPECT_TRUE(include.blocks.empty());
    EXPECT_EQ(section->InstanceCountGet(meas), 1u);
    // The index and the DOM are checked separately, since a delete could update one and leave the
    // other.
    EXPECT_EQ(domHelper::ChildElementCount(data), 1u);
    EXPECT_FALSE(section->InstanceExists(Inst(1)));
    EXPECT_TRUE(section->InstanceExists(Inst(2)));
    EXPECT_EQ(BareCode([&] { section->InstanceDelete(Inst(1)); }), 34u);
    // A host instance whose id is outside 32 bits is none of these.
    const std::int64_t wide = (std::int64_t{1} << 32) + 2;
    // The low 32 bits of this id are 2, and kor2 exists. A narrowed id would find it, and the
    // delete below would remove the wrong instance.
    EXPECT_FALSE(section->InstanceExists(Inst(wide)));
    EXPECT_EQ(BareCode([&] { section->InstanceDelete(Inst(wide)); }), 34u);
    EXPECT_TRUE(section->InstanceExists(Inst(2)));
    EXPECT_EQ(BareCode([&] { section->InstanceAttributesGet(Inst(1)); }), 34u);
}

// One call writes a whole instance: an inline record, a bulk record, an empty record that leaves
// no element, and an instance attribute.
TEST_F(DataSectionTest, CreateWritesTheSourcesValuesAndInstanceAttributes) {
    Section(u"<Meas id=\"kor3\"/>");
    testhost::ValueSource source;
    source.RecordAdd(count, 1, 2, Array<std::int32_t>(3, {1, 2}))
        .RecordAdd(samples, 1, 1, Array<std::int32_t>(3, {5}))
        .RecordAdd(name, 1, 0, Strings({}))
        .NewInstanceAttributeAdd(u"g", Array<double>(6, {1.5}));
    DataCache::IPluginInstanceVq* made = section->InstanceCreate(meas, &source);
    instances.push_back(made);
    // The header holds only kor3, and the new id is 4; the unused ids below 3 are not taken.
    EXPECT_EQ(made->IdGet(), 4);
    EXPECT_EQ(Xml(4),
              u"<Meas id=\"kor4\"><count>1 2</count><samples external=\"inc0\"/>"
              u"<instance_attributes><double_attribute name=\"g\">1.5</double_attribute>"
              u"</instance_attributes></Meas>");
    EXPECT_EQ(section->InstanceCountGet(meas), 2u);
    oq::rgo::Vector<DataCache::IPluginInstanceVq*> listed;
    // The window starts at the second of two instances and asks for up to five, so only the new
    // one is listed.
    section->InstancesWindowGet(listed, meas, 1, 5);
    ASSERT_EQ(listed.Size(), 1u);
    EXPECT_TRUE((*listed.At(0))->IsEqual(made));
    (*listed.At(0))->Release();
    section->InstancesGet(listed, meas);
    // The vector still held the entry of the window call. A size of 2 instead of 3 shows that the
    // list is replaced, which is why that entry had to be released before.
    EXPECT_EQ(listed.Size(), 2u);
    // Each listed instance comes with a reference of its own for the caller to release.
    for (auto** at = listed.Begin(); at != listed.End(); ++at) (*at)->Release();
    DataCache::IPluginInstanceVq* found = section->InstanceGet(u"Meas", 4);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsEqual(made));
    found->Release();
}

// A create that fails midway must take back the element, the index entry and any block already
// made.
TEST_F(DataSectionTest, FailedCreateLeavesNothingBehind) {
    Section(u"<Meas id=\"kor1\"><count>1</count></Meas>");
    const std::u16string before = Serialise(data);
    testhost::ValueSource source;
    // Samples is written first and gets a block. Level then fails because its new block would
    // begin at 2, so the block of samples has to be deleted again.
    source.RecordAdd(samples, 1, 1, Array<std::int32_t>(3, {5}))
        .RecordAdd(level, 2, 1, Array<double>(6, {1}));
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &source); }), 14u);
    EXPECT_EQ(Serialise(data), before);
    EXPECT_EQ(section->InstanceCountGet(meas), 1u);
    EXPECT_TRUE(include.blocks.empty());

    testhost::ValueSource typed;
    typed.NewInstanceAttributeAdd(u"u", Array<std::uint32_t>(12, {1}));
    // This failure comes later, at the instance attributes, where an array of tag 12 gives 23; the
    // new element must still go.
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &typed); }), 23u);
    EXPECT_EQ(Serialise(data), before);

    // A model attribute whose name is no XML name.
    testhost::Attribute* bad = meas->AttributeCreate(u"1 bad", 3, 0, 1);
    testhost::ValueSource invalid;
    invalid.RecordAdd(bad, 1, 1, Array<std::int32_t>(3, {1}));
    // Here the DOM's refusal of the name comes back as the code 34, unlike in the set and replace
    // calls further down.
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &invalid); }), 34u);
    EXPECT_EQ(Serialise(data), before);
    EXPECT_EQ(section->InstanceCountGet(meas), 1u);
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(nullptr, &invalid); }), 22u);
    // Setting and replacing let the DOM's error pass, and change nothing.
    for (const bool replace : {false, true}) {
        bool raised = false;
        try {
            if (replace) {
                Replace(1, bad, Array<std::int32_t>(3, {1}));
            } else {
                Set(1, bad, 1, Array<std::int32_t>(3, {1}));
            }
        } catch (const xercesc::DOMException&) {
            raised = true;
        }
        EXPECT_TRUE(raised);
        EXPECT_EQ(Serialise(data), before);
    }
}

// Runs the create of an inline and a bulk record with failing allocations. A failed attempt must
// leave the header, the index and the include as they were before.
TEST_F(DataSectionTest, CreateUnderAllocationFaults) {
    std::u16string before;
    DataCache::IPluginInstanceVq* made = nullptr;
    std::unique_ptr<testhost::ValueSource> source;
    const auto setup = [&] {
        if (made != nullptr) made->Release();
        // A failed run leaves this pointer unassigned, so a stale value would be released again by
        // the next setup.
        made = nullptr;
        if (section != nullptr) section->Release();
        include.blocks.clear();
        // Block numbering starts over together with the cleared blocks, so each round begins from
        // the same state.
        include.next = 0;
        Section(u"<Meas id=\"kor1\"><count>1</count></Meas>");
        before = Serialise(data);
        source = std::make_unique<testhost::ValueSource>();
        source->RecordAdd(count, 1, 2, Array<std::int32_t>(3, {1, 2}))
            .RecordAdd(samples, 1, 1, Array<std::int32_t>(3, {5}));
    };
    // A failure may surface as a host code or as bad_alloc, and either counts as a failed attempt.
    // Any other exception is left to escape.
    const auto run = [&] {
        try {
            made = section->InstanceCreate(meas, source.get());
            return true;
        } catch (DataCache::cErrCodeVq) {
        } catch (const std::bad_alloc&) {
        }
        return false;
    };
    oq::testing::Sweep(
        {oq::testing::Seam::Alloc}, 0, setup, run,
        [&] {
            EXPECT_EQ(Serialise(data), before);
            EXPECT_EQ(section->InstanceCountGet(meas), 1u);
            EXPECT_TRUE(include.blocks.empty());
        },
        [&] {
            EXPECT_EQ(section->InstanceCountGet(meas), 2u);
            made->Release();
            made = nullptr;
        });
    if (made != nullptr) made->Release();
}

// References a source hands out are the receiver's: one each, released once written, also when
// the write fails.
TEST_F(DataSectionTest, SourcedReferencesAreReleasedOnEveryPath) {
    // Two channels serve as targets, and kor3 is an existing element for the direct ValuesWrite
    // calls at the end.
    Section(u"<Channel id=\"kor1\"/><Channel id=\"kor2\"/><Meas id=\"kor3\"/>");
    auto* first = static_cast<testhost::Instance*>(Inst(1, channel));
    auto* second = static_cast<testhost::Instance*>(Inst(2, channel));
    const auto refs = [&] { return Array<DataCache::IPluginInstanceVq*>(9, {first, second}); };
    // A count of 1 is the fixture's own reference. A higher one means a sourced reference was
    // leaked, and a lower one that it was released twice.
    const auto unheld = [&] {
        EXPECT_EQ(first->RefsGet(), 1u);
        EXPECT_EQ(second->RefsGet(), 1u);
    };

    testhost::ValueSource source;
    source.RecordAdd(relation, 1, 2, refs()).RecordAdd(count, 1, 1, Array<std::int32_t>(3, {7}));
    instances.push_back(section->InstanceCreate(meas, &source));
    EXPECT_EQ(Xml(4),
              u"<Meas id=\"kor4\"><channel>#xpointer(id(\"kor1\") id(\"kor2\"))</channel>"
              u"<count>7</count></Meas>");
    unheld();

    // A later record fails (a new block at start 2), and an instance attribute of a type that has
    // no element.
    testhost::ValueSource failing;
    // The relation record is written before level fails, so its references have to be released
    // although the element is taken back.
    failing.RecordAdd(relation, 1, 2, refs()).RecordAdd(level, 2, 1, Array<double>(6, {1}));
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &failing); }), 14u);
    unheld();
    testhost::ValueSource typed;
    typed.RecordAdd(relation, 1, 2, refs()).NewInstanceAttributeAdd(u"r", refs());
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &typed); }), 23u);
    unheld();
    // The source itself fails after handing out a record.
    testhost::ValueSource throwing;
    throwing.RecordAdd(relation, 1, 2, refs()).RecordAdd(count, 1, 1, Array<std::int32_t>(3, {7}));
    throwing.ThrowAt(2, 81);
    EXPECT_EQ(BareCode([&] { section->InstanceCreate(meas, &throwing); }), 81u);
    unheld();

    // The writer of a source's records into an element.
    testhost::ValueSource more;
    more.RecordAdd(relation, 1, 2, refs());
    // This writes into the existing element without creating an instance, so the release of
    // references must not depend on the create's rollback.
    section->ValuesWrite(section->IndexGet().ElementFind(3), &more);
    EXPECT_EQ(Xml(3),
              u"<Meas id=\"kor3\"><channel>#xpointer(id(\"kor1\") id(\"kor2\"))</channel></Meas>");
    unheld();
    testhost::ValueSource bad;
    bad.RecordAdd(relation, 1, 2, refs()).RecordAdd(level, 2, 1, Array<double>(6, {1}));
    EXPECT_EQ(BareCode([&] { section->ValuesWrite(section->IndexGet().ElementFind(3), &bad); }),
              14u);
    unheld();
}

TEST_F(DataSectionTest, SourcedReferencesUnderAllocationFaults) {
    DataCache::IPluginInstanceVq* made = nullptr;
    std::unique_ptr<testhost::ValueSource> source;
    testhost::Instance* first = nullptr;
    testhost::Instance* second = nullptr;
    const auto setup = [&] {
        if (made != nullptr) made->Release();
        made = nullptr;
        // The old source goes before its successor is built, so nothing it may still hold is
        // carried into the next round.
        source.reset();
        if (section != nullptr) section->Release();
        include.blocks.clear();
        include.next = 0;
        Section(u"<Channel id=\"kor1\"/><Channel id=\"kor2\"/>");
        // Each round adds two instances that the fixture keeps until TearDown, so these pointers
        // stay valid for the checks of their round.
        first = static_cast<testhost::Instance*>(Inst(1, channel));
        second = static_cast<testhost::Instance*>(Inst(2, channel));
        source = std::make_unique<testhost::ValueSource>();
        // The second channel is handed out twice, in the first and the third record. Its count
        // returns to 1 only if both references are released, wherever the allocation fails.
        source->RecordAdd(relation, 1, 2, Array<DataCache::IPluginInstanceVq*>(9, {first, second}))
            .RecordAdd(samples, 1, 1, Array<std::int32_t>(3, {5}))
            .RecordAdd(relation, 1, 1, Array<DataCache::IPluginInstanceVq*>(9, {second}));
    };
    const auto run = [&] {
        try {
            made = section->InstanceCreate(meas, source.get());
            return true;
        } catch (DataCache::cErrCodeVq) {
        } catch (const std::bad_alloc&) {
        }
        return false;
    };
    const auto unheld = [&] {
        EXPECT_EQ(first->RefsGet(), 1u);
        EXPECT_EQ(second->RefsGet(), 1u);
    };
    oq::testing::Sweep(
        {oq::testing::Seam::Alloc}, 0, setup, run,
        [&] {
            unheld();
            // The header holds only channels, so any Meas found after a failure would be the
            // remains of the attempt.
            EXPECT_EQ(section->InstanceCountGet(meas), 0u);
        },
        [&] {
            unheld();
            made->Release();
            made = nullptr;
        });
    if (made != nullptr) made->Release();
}

}  // namespace

namespace {

// Uses the plain base fixture because the test checks the reference counts of its section by hand
// and releases it itself.
class DataSectionCreateTest : public document_testing::DocumentTest {};

TEST_F(DataSectionCreateTest, FactoryErrors) {
    xercesc::DOMElement* data = Header(u"<Meas id=\"kor1\"/>");
    const std::uint8_t forced = 0;
    EXPECT_EQ(BareCode([&] { QRV::ToData::Create(nullptr, &log, data, nullptr, 1, &forced); }),
              42u);
    // Makes the next allocation fail, so the factory reports 81. The reset has to follow before
    // the real section is created.
    oq::platform::fault::AllocFailNth(1);
    EXPECT_EQ(BareCode([&] { QRV::ToData::Create(root.Get(), &log, data); }), 81u);
    oq::platform::fault::AllocReset();
    QRV::ToData* section = QRV::ToData::Create(root.Get(), &log, data);
    // The factory returns one reference, so adding one gives 2 and releasing it gives 1 again.
    EXPECT_EQ(section->AddRef(), 2u);
    EXPECT_EQ(section->Release(), 1u);
    testhost::Instance* instance = testhost::Instance::Create(1, meas);
    oq::platform::fault::AllocFailNth(1);
    // The failed call must not keep a reference to the section or the instance.
    EXPECT_EQ(BareCode([&] { section->InstanceAttributesGet(instance); }), 81u);
    oq::platform::fault::AllocReset();
    QRV::IInstanceAttributes* attributes = section->InstanceAttributesGet(instance);
    EXPECT_EQ(attributes->Release(), 0u);
    instance->Release();
    // Zero here shows that neither the failed nor the successful attributes call left a reference
    // to the section behind.
    EXPECT_EQ(section->Release(), 0u);
}

}  // namespace
