// The storage rule with the real include layer over bulk files in a temporary folder: what the
// header's value elements and its include element say after each write.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bulk/to_include.h"
#include "document/data_section.h"
#include "document/tests/document_fixture.h"
#include "host/value_record.h"
#include "platform/testing/temp_dir.h"
#include "testhost/instance.h"

namespace {

using document_testing::Array;
using document_testing::BareCode;
using document_testing::Doubles;
using document_testing::Ints;
using document_testing::Strings;
using oq::xml::testing::Serialise;

// The include element as it serialises with no child at all, so a match proves that not even an
// empty file entry was added.
constexpr const char16_t* kNoBlocks = u"<kor:include/>";

// Runs a real data section and a real include layer over one parsed header. Open must come first
// in a test, since it sets the elements and the include layer that the other helpers use.
class DataGoldenTest : public document_testing::DocumentTest {
  protected:
    // The section works through a plain pointer to the include layer, so it is released before the
    // layer is reset. Both go while the temporary folder and the parsed header still exist.
    ~DataGoldenTest() override {
        for (DataCache::IPluginInstanceVq* instance : instances) instance->Release();
        if (section != nullptr) section->Release();
        include.reset();
    }

    // A header "run.qrv" in the folder with the instance content, its include and a data
    // section in the bulk mode.
    void Open(const std::u16string& content, std::uint32_t mode = 1) {
        parser = std::make_unique<document_testing::Parser>(
            u"<kor:qrv xmlns:kor=\"urn:test\"><kor:include/><kor:data><Meas id=\"kor1\">" +
            content + u"</Meas></kor:data></kor:qrv>");
        // This local hides the fixture's own root, the model that Mode hands to the new section.
        xercesc::DOMElement* root = parser->DocumentGet()->getDocumentElement();
        includeElement = domHelper::ChildElementGet(root, u"kor:include");
        data = domHelper::ChildElementGet(root, u"kor:data");
        const std::u16string path = dir.Wide("run.qrv");
        const std::uint8_t single = 1;
        const double growth = 1.0;
        const std::uint8_t dynamic = 0;
        std::uint8_t readOnly = 0;
        include.reset(QRV::ToInclude::Create(oq::rgo::String(path.c_str()), includeElement, &single,
                                             oq::rgo::String(u".qrx"), true, &growth, &dynamic,
                                             &readOnly));
        // Comes last because the section is built from the data element and the include layer set
        // above.
        Mode(mode);
    }
    // A new data section over the same header in another bulk mode.
    void Mode(std::uint32_t mode) {
        // Only the section is replaced. The header and the include layer stay, so a block made in
        // one mode is still there in the next.
        if (section != nullptr) section->Release();
        const std::uint8_t forced = 0;
        section = QRV::ToData::Create(root.Get(), &log, data, include.get(), mode, &forced);
    }
    DataCache::IPluginInstanceVq* Inst() {
        // Each call makes another instance object with the same id 1, so successive writes and
        // reads reach the one element "kor1". The list holds them until the fixture's destructor
        // releases them.
        instances.push_back(testhost::Instance::Create(1, meas));
        return instances.back();
    }
    // Positions count from 1: start 5 with one value writes the fifth value only. The count in the
    // record comes from the array, so the two can't disagree.
    void Set(DataCache::IAttributeVq* attribute, std::int32_t start,
             const DataCache::ValueArrayVq& values) {
        DataCache::ValueRecordVq record(attribute, start, values.CountGet());
        record.ValuesGet() = values;
        section->AttributeValueSet(Inst(), record);
    }
    DataCache::ValueBufferVq Read(DataCache::IAttributeVq* attribute) {
        DataCache::ValueBufferVq buffer;
        const std::int64_t start = 0;
        // The largest count stands for "as many as there are"; the buffer comes back with just the
        // stored values, such as five after a block has grown to five.
        const std::int32_t count = 0x7FFFFFFF;
        section->AttributeValueGet(Inst(), attribute, &start, &count, buffer);
        return buffer;
    }
    std::u16string Instance() { return Serialise(domHelper::FirstChildElementGet(data)); }
    std::u16string Include() { return Serialise(includeElement); }
    // The tests compare whole strings, so attribute order matters here and in Block. The url is
    // the header's name with the extension given to the include layer.
    static std::u16string Blocks(const std::u16string& blocks) {
        return u"<kor:include><file byteOrder=\"littleEndian\" url=\"run.qrx\">" + blocks +
               u"</file></kor:include>";
    }
    // The offset is fixed at 0, so this describes only a block at the start of its bulk file.
    static std::u16string Block(const char16_t* id, std::uint32_t length, const char16_t* type) {
        return u"<block byteOffset=\"0\" id=\"" + std::u16string(id) + u"\" length=\"" +
               document_testing::Str(oq::rgo::String(std::to_string(length).c_str())) +
               u"\" valueType=\"" + type + u"\"/>";
    }

    oq::testing::TempDir dir;
    xercesc::DOMElement* includeElement = nullptr;
    xercesc::DOMElement* data = nullptr;
    std::unique_ptr<QRV::IInclude> include;
    QRV::ToData* section = nullptr;
    std::vector<DataCache::IPluginInstanceVq*> instances;
};

// Three values and then one at position 5 leave position 4 unwritten: the length becomes 5 and the
// gap reads as 0. The block keeps its id, so the value element doesn't change.
TEST_F(DataGoldenTest, BinModeExternalMakesOneBlockAndGrowsIt) {
    Open(u"");
    Set(samples, 1, Array<std::int32_t>(3, {1, 2, 3}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Include(), Blocks(Block(u"inc0", 3, u"eInt32Kor")));
    Set(samples, 5, Array<std::int32_t>(3, {7}));
    include->Commit(0);
    include->CommitDone();
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Include(), Blocks(Block(u"inc0", 5, u"eInt32Kor")));
    EXPECT_EQ(Ints(Read(samples)), (std::vector<std::int32_t>{1, 2, 3, 0, 7}));
}

// A first write has to begin at position 1. Starting at 2 ends with code 14, and neither a value
// element nor a block is left behind.
TEST_F(DataGoldenTest, FirstWriteAtStartTwoCreatesNothing) {
    Open(u"");
    EXPECT_EQ(BareCode([&] { Set(samples, 2, Array<std::int32_t>(3, {1, 2, 3})); }), 14u);
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"/>");
    EXPECT_EQ(Include(), kNoBlocks);
}

// In mode 2 samples goes inline as text. After the change to mode 1, count and label still go
// inline, so that mode alone doesn't put a value in a block.
TEST_F(DataGoldenTest, InlineRoads) {
    Open(u"", 2);
    Set(samples, 1, Array<std::int32_t>(3, {1, 2, 3}));
    Mode(1);
    Set(count, 1, Array<std::int32_t>(3, {1, 2, 3}));
    Set(label, 1, Strings({u"a", u"b"}));
    EXPECT_EQ(Instance(),
              u"<Meas id=\"kor1\"><samples>1 2 3</samples><count>1 2 3</count>"
              u"<label><s>a</s><s>b</s></label></Meas>");
    EXPECT_EQ(Include(), kNoBlocks);
}

// An existing block takes precedence over the mode: the new values go into inc0 and the element
// gets no inline text.
TEST_F(DataGoldenTest, ElementWithABlockIsWrittenThroughItInXmlMode) {
    Open(u"");
    Set(samples, 1, Array<std::int32_t>(3, {1, 2, 3}));
    Mode(2);
    Set(samples, 1, Array<std::int32_t>(3, {4, 5, 6}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Ints(Read(samples)), (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(Include(), Blocks(Block(u"inc0", 3, u"eInt32Kor")));
}

// Replacing one of five inline values edits the text in place, giving 9 2 3 4 5. Writing all five
// moves them to a block, as no old value has to be carried over.
TEST_F(DataGoldenTest, InlineValuesMoveToABlockOnlyWhenAllAreReplaced) {
    Open(u"<samples>1 2 3 4 5</samples>");
    Set(samples, 1, Array<std::int32_t>(3, {9}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><samples>9 2 3 4 5</samples></Meas>");
    EXPECT_EQ(Include(), kNoBlocks);
    Set(samples, 1, Array<std::int32_t>(3, {1, 2, 3, 4, 5}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><samples external=\"inc0\"/></Meas>");
    EXPECT_EQ(Include(), Blocks(Block(u"inc0", 5, u"eInt32Kor")));
}

// Integers written to level stay inline even in mode 1, yet read back as type 6, the tag the
// doubles are written with. Writing three doubles over the three inline values then replaces them
// all in the matching type, so they move to an eFloat64Kor block.
TEST_F(DataGoldenTest, BlocksHoldTheAttributesType) {
    Open(u"");
    Set(level, 1, Array<std::int32_t>(3, {1, 2, 3}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><level>1 2 3</level></Meas>");
    EXPECT_EQ(Include(), kNoBlocks);
    const DataCache::ValueBufferVq read = Read(level);
    EXPECT_EQ(read.TypeGet(), 6u);
    EXPECT_EQ(Doubles(read), (std::vector<double>{1, 2, 3}));
    Set(level, 1, Array<double>(6, {1.5, 2.5, 3.5}));
    EXPECT_EQ(Instance(), u"<Meas id=\"kor1\"><level external=\"inc0\"/></Meas>");
    EXPECT_EQ(Include(), Blocks(Block(u"inc0", 3, u"eFloat64Kor")));
    EXPECT_EQ(Doubles(Read(level)), (std::vector<double>{1.5, 2.5, 3.5}));
}

}  // namespace
