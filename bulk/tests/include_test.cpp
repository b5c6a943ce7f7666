#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bulk/tests/include_test_util.h"
#include "foundation/file_functions.h"
#include "foundation/file_replace.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using oq::rgo::String;
using QRV::testing::BigEndian32;
using QRV::testing::IncludeTest;
using QRV::testing::Narrow;

std::string Include(const std::string& files) {
    return "<kor:include>" + files + "</kor:include>";
}

std::string I32Block(const std::string& id, int offset, int length) {
    return "<block id=\"" + id + "\" byteOffset=\"" + std::to_string(offset) + "\" length=\"" +
           std::to_string(length) + "\" valueType=\"eInt32Kor\"/>";
}

// The file is not held: a held file cannot be deleted.
bool Held(const String& path) {
    if (!oq::platform::FileDelete(path.CStr())) return true;
    return false;
}

TEST_F(IncludeTest, ABigEndianBlockReadsSwappedAndNewBlocksFollowItsOrder) {
    Write("h.qrx", std::string(16, '\0') + BigEndian32({1, 258, 0xFFFFFFFF, 0x7FFFFFFF}));
    Parse(Include("<file url=\"h.qrx\" byteOrder=\"bigEndian\">" + I32Block("inc3", 16, 4) +
                  "</file>"));
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Values(u"inc3"), (std::vector<std::int64_t>{1, 258, -1, 2147483647}));
    const std::int32_t values[] = {1, 258};
    const DataCache::ValueArrayVq array(3, 2, const_cast<std::int32_t*>(values), false);
    String id;
    EXPECT_EQ(Narrow(include->BlockCreateWithValues(id, &array)), "inc4");
    EXPECT_EQ(Narrow(id), "inc4");
    // The new block lies under the big-endian file element and is stored big-endian.
    const xercesc::DOMElement* block = Block(u"inc4");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Attribute(static_cast<const xercesc::DOMElement*>(block->getParentNode()), u"url"),
              "h.qrx");
    include->Commit(0);
    include->CommitDone();
    const std::uint64_t at = std::stoull(Attribute(block, u"byteOffset"));
    include.reset();  // Windows reads no file that the include holds
    EXPECT_EQ(Read("h.qrx").substr(at, 8), BigEndian32({1, 258}));
    Reparse();
    Open();
    EXPECT_EQ(Values(u"inc4"), (std::vector<std::int64_t>{1, 258}));
}

TEST_F(IncludeTest, BadBlockIdsFailTheOpenWithEveryFileClosed) {
    const struct {
        const char* id;
        const char* text;
    } cases[] = {{"in1", "The block id \"in1\" is invalid!"},
                 {"abc1", "The block id \"abc1\" is an invalid id!"},
                 {"inc", "The block id \"inc\" is invalid!"},
                 {"INC7", "The block id \"INC7\" is an invalid id!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Write("h.qrx", std::string(8, '\1'));
        Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 1) + I32Block(c.id, 4, 1) +
                      "</file>"));
        const DataCache::ToIntMsgVq error = ErrorOf([&] { Open(); });
        EXPECT_EQ(error.CodeGet(), 16U);
        EXPECT_EQ(Narrow(error.TextGet()), c.text);
        EXPECT_EQ(include, nullptr);
        EXPECT_FALSE(Held(P("h.qrx")));
    }
}

TEST_F(IncludeTest, IdNumbersSaturateAndNewIdsWrap) {
    Parse(
        Include("<file url=\"h.qrx\"><block id=\"inc99999999999\" byteOffset=\"0\" "
                "length=\"0\" valueType=\"eInt32Kor\"/></file>"));
    Write("h.qrx", "");
    Open();
    const std::int32_t value = 5;
    const DataCache::ValueArrayVq array(3, 1, const_cast<std::int32_t*>(&value), false);
    String id;
    EXPECT_EQ(Narrow(include->BlockCreateWithValues(id, &array)), "inc4294967295");
    EXPECT_EQ(Narrow(include->BlockCreateWithValues(id, &array)), "inc0");
}

TEST_F(IncludeTest, AnUnknownValueTypeOpensOnlyWhenEmptyAndKeepsItsText) {
    Write("h.qrx", std::string(16, '\0'));
    Parse(
        Include("<file url=\"h.qrx\"><block id=\"inc1\" byteOffset=\"0\" length=\"3\" "
                "valueType=\"eEnumKor\"/></file>"));
    const DataCache::ToIntMsgVq error = ErrorOf([&] { Open(); });
    EXPECT_EQ(error.CodeGet(), 20U);
    EXPECT_EQ(Narrow(error.TextGet()), "Data type unknown at this method!");
    Parse(
        Include("<file url=\"h.qrx\"><block id=\"inc1\" byteOffset=\"0\" length=\"0\" "
                "valueType=\"eEnumKor\"/></file>"));
    EXPECT_EQ(Open(), 0);
    DataCache::ValueBufferVq buffer;
    const std::uint64_t start = 0;
    const std::int32_t count = 2147483647;
    include->ValuesRead(String(u"inc1"), 0, &start, &count, &buffer);
    EXPECT_EQ(buffer.CountGet(), 0);
    include->Commit(100);
    include->CommitDone();
    EXPECT_EQ(Attribute(Block(u"inc1"), u"valueType"), "eEnumKor");
}

TEST_F(IncludeTest, StridedBlocksMakeTheIncludeReadOnly) {
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += std::string("\x01\x00\x00\x00", 4);
    for (const char* strided :
         {"<block_bm id=\"inc2\" byteOffset=\"0\" length=\"2\" blockOffset=\"0\" blockSize=\"12\" "
          "valueType=\"eInt32Kor\"/>",
          "<block_mr id=\"inc2\" byteOffset=\"0\" blockOffset=\"0\" blockSize=\"12\" "
          "valuesPerScan=\"2\" valueType=\"eInt32Kor\"/>"}) {
        SCOPED_TRACE(strided);
        Write("h.qrx", bytes);
        Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 2) + strided + "</file>"));
        const std::u16string before = oq::xml::testing::Serialise(parser->DocumentGet());
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{1, 1}));
        const std::int32_t one = 1;
        const DataCache::ValueArrayVq array(3, 1, const_cast<std::int32_t*>(&one), false);
        String id;
        const std::string tail =
            " The qrx file containing the bulk data is write-protected and cannot be changed.";
        const std::string lower =
            " the qrx file containing the bulk data is write-protected and cannot be changed.";
        for (const char16_t* block : {u"inc1", u"nosuch"}) {
            const String name(block);
            EXPECT_EQ(Narrow(ErrorOf([&] { include->BlockDelete(name); }).TextGet()),
                      "QRVInclude(523): ERROR(83): Cannot delete:" + tail);
            EXPECT_EQ(Narrow(ErrorOf([&] { include->ValuesWrite(name, &one, &array); }).TextGet()),
                      "QRVInclude(587): ERROR(83): Cannot set:" + tail);
            EXPECT_EQ(Narrow(ErrorOf([&] { include->ValueCountSet(name, &one); }).TextGet()),
                      "QRVInclude(609): ERROR(83): Cannot resize:" + lower);
        }
        EXPECT_EQ(Narrow(ErrorOf([&] { include->BlockCreateWithValues(id, &array); }).TextGet()),
                  "QRVInclude(627): ERROR(83): Cannot create value:" + lower);
        const std::int32_t tag = 3;
        EXPECT_EQ(Narrow(ErrorOf([&] { include->BlockCreate(id, &tag, &one); }).TextGet()),
                  "QRVInclude(652): ERROR(83): Cannot create:" + lower);
        include->Commit(0);
        include->CommitDone();
        EXPECT_EQ(oq::xml::testing::Serialise(parser->DocumentGet()), before);
        // A block_mr without length counts its values from the file's size.
        if (std::string(strided).find("block_mr") != std::string::npos) {
            EXPECT_EQ(include->ValueCountGet(String(u"inc2")), 20U);
        }
        include.reset();
        EXPECT_EQ(Read("h.qrx"), bytes);
    }
    // A block_bm after a block_mr reads one value per block.
    Parse(
        Include("<file url=\"h.qrx\"><block_mr id=\"inc1\" byteOffset=\"0\" blockOffset=\"0\" "
                "blockSize=\"12\" valuesPerScan=\"2\" valueType=\"eInt32Kor\"/>"
                "<block_bm id=\"inc2\" byteOffset=\"0\" length=\"10\" blockOffset=\"4\" "
                "blockSize=\"12\" valueType=\"eInt32Kor\"/></file>"));
    Open();
    EXPECT_EQ(include->ValueCountGet(String(u"inc1")), 20U);
    EXPECT_EQ(Values(u"inc2"), std::vector<std::int64_t>(10, 1));
}

TEST_F(IncludeTest, RoomOfADeletedBlockIsReusedOnlyOnceTheHeaderNamesTheNewLayout) {
    Write("h.qrx", std::string(32, '\2'));
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 4) + I32Block("inc2", 16, 4) +
                  "</file>"));
    Open();
    include->BlockDelete(String(u"inc1"));
    EXPECT_EQ(Block(u"inc1"), nullptr);
    EXPECT_EQ(BareOf([&] { include->ValueCountGet(String(u"inc1")); }), 37U);
    const std::int32_t values[] = {1, 2, 3, 4};
    const DataCache::ValueArrayVq array(3, 4, const_cast<std::int32_t*>(values), false);
    String id;
    include->BlockCreateWithValues(id, &array);
    EXPECT_NE(Attribute(Block(id.CStr()), u"byteOffset"), "0");
    include->Commit(100);
    include->CommitDone();
    include->BlockCreateWithValues(id, &array);
    EXPECT_EQ(Attribute(Block(id.CStr()), u"byteOffset"), "0");
    EXPECT_EQ(Values(u"inc2"), std::vector<std::int64_t>(4, 0x02020202));
}

TEST_F(IncludeTest, AWriteProtectedOrRefusedBulkFileMakesTheIncludeReadOnly) {
    const std::string bytes = std::string("\x05\x00\x00\x00\x06\x00\x00\x00", 8);
    Write("h.qrx", bytes);
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 2) + "</file>"));
    fs::permissions(dir.Path() / "h.qrx", fs::perms::owner_write, fs::perm_options::remove);
    std::uint64_t before = 0;
    oq::platform::FileLastWriteTime(P("h.qrx").CStr(), before);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{5, 6}));
    const std::int32_t zero = 0;
    const DataCache::ValueArrayVq array(3, 1, const_cast<std::int32_t*>(&zero), false);
    EXPECT_EQ(ErrorOf([&] { include->ValuesWrite(String(u"inc1"), &zero, &array); }).CodeGet(),
              83U);
    include.reset();
    std::uint64_t after = 0;
    oq::platform::FileLastWriteTime(P("h.qrx").CStr(), after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Read("h.qrx"), bytes);
    fs::permissions(dir.Path() / "h.qrx", fs::perms::owner_write, fs::perm_options::add);
    // Access denied at the open for writing: a second, read-only open.
    oq::platform::fault::OpenAccessDeniedNth(1);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{5, 6}));
    // The same when a block_bm of an earlier file turned the flag on after the group was made
    // writable: the later file that refuses writing is opened again read-only.
    Write("a.qrx", bytes);
    Parse(
        Include("<file url=\"a.qrx\"><block_bm id=\"inc2\" byteOffset=\"0\" length=\"1\" "
                "blockOffset=\"0\" blockSize=\"8\" valueType=\"eInt32Kor\"/></file>"
                "<file url=\"h.qrx\">" +
                I32Block("inc1", 0, 2) + "</file>"));
    oq::platform::fault::OpenAccessDeniedNth(2);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(Values(u"inc2"), (std::vector<std::int64_t>{5}));
}

TEST_F(IncludeTest, TheLaterOfTwoBlocksWithOneIdIsReadAndBothFollowASave) {
    // inc1 at 16 and inc1 at 48 in a 64-byte file, free at 0 and 32.
    std::string bytes(64, '\0');
    bytes[16] = 1;
    bytes[48] = 2;
    Write("h.qrx", bytes);
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 16, 4) + I32Block("inc1", 48, 4) +
                  "</file>"));
    Open();
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{2, 0, 0, 0}));
    include->Commit(0);
    include->CommitDone();
    Reparse();
    ASSERT_NO_THROW(Open());
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{2, 0, 0, 0}));
    std::vector<std::string> offsets;
    for (xercesc::DOMElement* block =
             domHelper::FirstChildElementGet(domHelper::FirstChildElementGet(includeElement));
         block != nullptr; block = domHelper::NextSiblingElement(block)) {
        offsets.push_back(Attribute(block, u"byteOffset"));
    }
    EXPECT_EQ(offsets, (std::vector<std::string>{"0", "16"}));
    EXPECT_EQ(fs::file_size(dir.Path() / "h.qrx"), 32U);
}

TEST_F(IncludeTest, TwoFileElementsOfOneFileKeepTheirBlocksAndByteOrdersOverASave) {
    Write("h.qrx", BigEndian32({1}) + std::string("\2\0\0\0", 4));
    Parse(Include("<file url=\"h.qrx\" byteOrder=\"bigEndian\">" + I32Block("inc1", 0, 1) +
                  "</file><file url=\"h.qrx\">" + I32Block("inc2", 4, 1) + "</file>"));
    Open();
    include->Commit(100);
    include->CommitDone();
    Reparse();
    Open();
    EXPECT_EQ(Values(u"inc1"), std::vector<std::int64_t>{1});
    EXPECT_EQ(Values(u"inc2"), std::vector<std::int64_t>{2});
}

TEST_F(IncludeTest, ANewBlockNeverTakesTheIdOfAnEarlierBlockWithADeletedId) {
    Write("g.qrx", std::string("\1\0\0\0", 4));
    Write("k.qrx", std::string("\2\0\0\0", 4));
    Parse(Include("<file url=\"h.qrx\"/><file url=\"g.qrx\">" + I32Block("inc1", 0, 1) +
                  "</file><file url=\"k.qrx\">" + I32Block("inc1", 0, 1) + "</file>"));
    Open();
    include->BlockDelete(String(u"inc1"));
    const std::int32_t value = 9;
    const DataCache::ValueArrayVq array(3, 1, const_cast<std::int32_t*>(&value), false);
    String id;
    include->BlockCreateWithValues(id, &array);
    include->Commit(0);
    include->CommitDone();
    Reparse();
    Open();
    EXPECT_EQ(Values(id.CStr()), std::vector<std::int64_t>{9});
}

TEST_F(IncludeTest, ANewBlockOfASingleFileIncludeListsItsFile) {
    Parse(Include(""));
    Open();
    EXPECT_FALSE(include->HasBinaryData());
    const std::uint16_t values[] = {1, 2, 3};
    const DataCache::ValueArrayVq array(13, 3, const_cast<std::uint16_t*>(values), false);
    String id;
    EXPECT_EQ(Narrow(include->BlockCreateWithValues(id, &array)), "inc0");
    EXPECT_TRUE(include->HasBinaryData());
    const xercesc::DOMElement* file = domHelper::FirstChildElementGet(includeElement);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Attribute(file, u"url"), "h.qrx");
    EXPECT_EQ(Attribute(file, u"byteOrder"), "littleEndian");
    const xercesc::DOMElement* block = Block(u"inc0");
    EXPECT_EQ(Attribute(block, u"valueType"), "eUInt16Kor");
    EXPECT_EQ(Attribute(block, u"byteOffset"), "0");
    EXPECT_EQ(Attribute(block, u"length"), "3");
    EXPECT_EQ(Attribute(block, u"blockOffset"), "(none)");
    EXPECT_EQ(Attribute(block, u"blockSize"), "(none)");
    EXPECT_EQ(Values(u"inc0"), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(fs::file_size(dir.Path() / "h.qrx"), 6U);
    include->BlockDelete(String(u"inc0"));
    EXPECT_TRUE(include->HasBinaryData());
    EXPECT_EQ(Block(u"inc0"), nullptr);
    EXPECT_NE(domHelper::FirstChildElementGet(includeElement), nullptr);
    EXPECT_EQ(BareOf([&] { include->ValueCountGet(String(u"inc0")); }), 37U);
}

TEST_F(IncludeTest, DataTypesSupported) {
    Parse(Include(""));
    Open();
    for (std::int32_t tag = 0; tag <= 14; ++tag) {
        const bool expected = (tag >= 1 && tag <= 7) || (tag >= 11 && tag <= 14);
        EXPECT_EQ(include->DataTypeSupported(&tag), expected) << tag;
    }
    const std::int32_t outside = 15;
    EXPECT_EQ(BareOf([&] { include->DataTypeSupported(&outside); }), 20U);
}

TEST_F(IncludeTest, ReadsAreClampedToTheBlockAndNegativeCountsRefused) {
    Write("h.qrx",
          std::string("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00", 16));
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 4) + "</file>"));
    Open();
    EXPECT_EQ(Values(u"inc1", 10), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(Values(u"inc1", 10, 4).empty());
    EXPECT_TRUE(Values(u"inc1", 10, std::uint64_t{1} << 63).empty());
    DataCache::ValueBufferVq buffer;
    const std::int32_t kept = 7;
    buffer.ValueSet(kept);
    const std::uint64_t start = 0;
    const std::int32_t negative = -1;
    EXPECT_EQ(BareOf([&] { include->ValuesRead(String(u"inc1"), 0, &start, &negative, &buffer); }),
              14U);
    EXPECT_EQ(buffer.ElementGet<std::int32_t>(), 7);
    // A header that gives more values than the file holds: the storage follows the request.
    Write("h.qrx", std::string(40, '\0'));
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc2", 0, 0) + "</file>"));
    xercesc::DOMElement* block = Block(u"inc2");
    block->setAttribute(u"length", u"4294967297");
    Open(1);
    const std::int32_t count = 1000;
    const DataCache::ToIntMsgVq error =
        ErrorOf([&] { include->ValuesRead(String(u"inc2"), 0, &start, &count, &buffer); });
    EXPECT_EQ(error.CodeGet(), 68U);
    EXPECT_EQ(Narrow(error.TextGet())
                  .rfind("Error while reading binary data! Header information "
                         "does not match the binary file!(Internal Error: ",
                         0),
              0U)
        << Narrow(error.TextGet());
    EXPECT_LE(buffer.CapacityGet(), 1000);
}

TEST_F(IncludeTest, WritesCheckTheTypeAndGrowIntoTheHeaderOnlyAtTheSave) {
    Write("h.qrx", std::string(16, '\0'));
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 2) + I32Block("inc2", 8, 2) +
                  "</file>"));
    Open();
    const double f = 1.5;
    const DataCache::ValueArrayVq doubles(6, 1, const_cast<double*>(&f), false);
    const std::int32_t zero = 0;
    const DataCache::ToIntMsgVq error =
        ErrorOf([&] { include->ValuesWrite(String(u"inc1"), &zero, &doubles); });
    EXPECT_EQ(error.CodeGet(), 20U);
    EXPECT_EQ(Narrow(error.TextGet()), "Value type differs");
    const std::int32_t values[] = {7, 8, 9};
    const DataCache::ValueArrayVq array(3, 3, const_cast<std::int32_t*>(values), false);
    const std::int32_t start = 1;
    include->ValuesWrite(String(u"inc1"), &start, &array);
    EXPECT_EQ(Values(u"inc1"), (std::vector<std::int64_t>{0, 7, 8, 9}));
    EXPECT_EQ(Attribute(Block(u"inc1"), u"byteOffset"), "0");
    EXPECT_EQ(Attribute(Block(u"inc1"), u"length"), "2");
    include->Commit(100);
    const auto* record =
        static_cast<QRV::ToInclude*>(include.get())->ChannelGet(String(u"inc1"))->InfoGet();
    EXPECT_EQ(Attribute(Block(u"inc1"), u"byteOffset"), std::to_string(record->byteOffset));
    EXPECT_EQ(Attribute(Block(u"inc1"), u"length"), "4");
    include->CommitDone();
    const std::int32_t negative = -1;
    EXPECT_EQ(BareOf([&] { include->ValuesWrite(String(u"inc1"), &negative, &array); }), 14U);
    EXPECT_EQ(BareOf([&] { include->ValueCountSet(String(u"inc1"), &negative); }), 14U);
    const std::int32_t tag = 3;
    String id;
    EXPECT_EQ(BareOf([&] { include->BlockCreate(id, &tag, &negative); }), 14U);
}

TEST_F(IncludeTest, UrlsOutsideTheHeadersFolderAreReadButNeverWritten) {
    fs::create_directories(dir.Path() / "sub");
    Write("outside.qrx", std::string("\x03\x00\x00\x00", 4));
    Write("sub/in.qrx", std::string("\x04\x00\x00\x00", 4));
    const std::u16string absolute = dir.Wide("sub/in.qrx");
    // The header lies one level down, in "sub"; "../outside.qrx" leaves its folder.
    fs::create_directories(dir.Path() / "sub");
    Parse(Include("<file url=\"../outside.qrx\">" + I32Block("inc1", 0, 1) + "</file>"));
    include.reset();
    {
        const std::uint8_t single = 1;
        const double growth = 1.0;
        const std::uint8_t dynamic = 0;
        std::uint8_t readOnly = 0;
        include.reset(QRV::ToInclude::Create(P("sub/h.qrv"), includeElement, &single,
                                             String(u".qrx"), true, &growth, &dynamic, &readOnly));
        EXPECT_EQ(readOnly, 1);
        EXPECT_EQ(Values(u"inc1"), std::vector<std::int64_t>{3});
        Parse(Include("<file url=\"" + Narrow(absolute) + "\">" + I32Block("inc1", 0, 1) +
                      "</file>"));
        readOnly = 0;
        include.reset(QRV::ToInclude::Create(P("sub/h.qrv"), includeElement, &single,
                                             String(u".qrx"), true, &growth, &dynamic, &readOnly));
        EXPECT_EQ(readOnly, 0);
        EXPECT_EQ(Values(u"inc1"), std::vector<std::int64_t>{4});
    }
}

TEST_F(IncludeTest, AUrlOfTheHeaderItself) {
    Write("h.qrv", "<kor:qrv/>");
    Parse(Include("<file url=\"h.qrv\">" + I32Block("inc1", 0, 1) + "</file>"));
    EXPECT_EQ(ErrorOf([&] { Open(); }).CodeGet(), 80U);
    EXPECT_EQ(Read("h.qrv"), "<kor:qrv/>");
    Parse(Include("<file url=\"h.qrv\"/>"));
    EXPECT_EQ(Open(), 1);
    // A bulk extension that names the header refuses every new block.
    Parse(Include(""));
    Open(0, u".qrv");
    const std::int32_t one = 1;
    const DataCache::ValueArrayVq array(3, 1, const_cast<std::int32_t*>(&one), false);
    String id;
    EXPECT_EQ(ErrorOf([&] { include->BlockCreateWithValues(id, &array); }).CodeGet(), 80U);
    EXPECT_EQ(Read("h.qrv"), "<kor:qrv/>");
}

// A save clears what crashed writes left beside its member file: old temporaries, young ones
// nobody holds, temporaries of temporaries; a held one stays.
TEST_F(IncludeTest, ASaveRemovesTheStaleTemporariesOfItsMemberFile) {
    Write("h.qrx", std::string(16, '\0'));
    Parse(Include("<file url=\"h.qrx\">" + I32Block("inc1", 0, 2) + "</file>"));
    const auto temporaryOf = [&](const std::string& name) {
        return fs::path(oq::rgo::osdep::TemporaryNameFor(dir.Wide(name).c_str()))
            .filename()
            .string();
    };
    const std::string old = temporaryOf("h.qrx");
    const std::string nested = "." + temporaryOf("h.qrx") + ".0123456789abcdef.tmp";
    const std::string young = temporaryOf("h.qrx");
    for (const std::string& name : {old, nested, young}) Write(name, "crashed");
    fs::last_write_time(dir.Path() / old, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const std::u16string live = dir.Wide(temporaryOf("h.qrx"));
    const oq::platform::FileHandle held = oq::platform::FileCreatePrivate(live.c_str());
    ASSERT_NE(held, oq::platform::kInvalidFileHandle);
    EXPECT_EQ(Open(), 0);
    const std::int32_t values[] = {7, 8};
    const DataCache::ValueArrayVq array(3, 2, const_cast<std::int32_t*>(values), false);
    String id;
    include->BlockCreateWithValues(id, &array);
    include->Commit(100);
    include->CommitDone();
    for (const std::string& name : {old, nested, young}) {
        EXPECT_FALSE(fs::exists(dir.Path() / name)) << name;
    }
    EXPECT_TRUE(fs::exists(fs::path(live)));
    oq::platform::FileClose(held);
}

}  // namespace
