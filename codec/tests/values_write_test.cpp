/*
 * Writes value arrays into DOM elements through the codec and compares the whole text of the
 * element afterwards, which for a refused write must be what it was. Start positions, mixes of
 * array and descriptor types, cuts in length and the route of long lists through a temporary file
 * are covered. The fault switches and file call counters lie outside the fixture and are shared by
 * the tests, so they are reset around each ValuesWrite test. The last tests use the temporary file
 * by itself, without a codec.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "codec/temp_file.h"
#include "codec/tests/codec_test_util.h"
#include "foundation/timestamp.h"
#include "host/value_record.h"
#include "platform/alloc.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/testing/fault_sweep.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/temp_dir_point.h"
#include "testhost/testing/bare_code.h"
#include "testhost/testing/leak_listener.h"

namespace {

const bool kLeakCheck = testhost::testing::LeakCheckRegister();

using codec_testing::Array;
using codec_testing::Numbers;
using codec_testing::Sequence;
using codec_testing::Strings;
using codec_testing::Text;
using testhost::testing::BareCode;

// Every write of these tests runs with the temporary directory pointed at a TempDir of its own.
class ValuesWrite : public codec_testing::CodecTest {
  protected:
    // The reset also puts the file call counters back to 0, which the tests that compare absolute
    // counts rely on.
    void SetUp() override {
        CodecTest::SetUp();
        oq::testing::SeamsReset();
    }
    // Some tests end with a fault still armed. It is cleared first so that it cannot strike in the
    // base class's own cleanup.
    void TearDown() override {
        oq::testing::SeamsReset();
        CodecTest::TearDown();
    }
    // A write of i32 values into a sequence.
    void WriteI32(xercesc::DOMElement* element, std::uint32_t start,
                  const std::vector<std::int32_t>& values) {
        // The 3 is the i32 type tag and the 0 says that the element holds a sequence, not a single
        // value.
        codec.ValuesWriteTyped(element, 3, 0, start, Array(3, values));
    }
    // The directory itself must exist, since is_empty throws for a missing path.
    bool TempDirEmpty() const { return std::filesystem::is_empty(temp.Path()); }
    // No temporary file is left, but where the sweep failed its delete: that leaves the one
    // file, which is removed here so that the next run starts clean.
    void ExpectNoTemporaryLeft() const {
        // Any other fault must leave nothing behind, so the directory has to be empty right away.
        if (!oq::testing::SweepFaultIsDelete()) {
            EXPECT_TRUE(TempDirEmpty());
            return;
        }
        std::size_t left = 0;
        // Whatever is left must carry the name prefix of the codec's temporary files.
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
            EXPECT_TRUE(entry.path().filename().string().starts_with("OQ"));
            ++left;
        }
        EXPECT_LE(left, 1u);
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            std::filesystem::remove(entry.path());
    }
    // The number of element children (text nodes included).
    static std::size_t ChildCount(const xercesc::DOMElement* element) {
        // An element with plain text counts 1 here, where ChildElementCount would give 0.
        std::size_t count = 0;
        for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
             child = child->getNextSibling())
            ++count;
        return count;
    }

    // The order matters: point takes its path from temp, and is destroyed before it, so the
    // redirection ends before the directory object does.
    oq::testing::TempDir temp;
    oq::testing::TempDirPoint point{temp.Wide() + u"/"};
};

TEST_F(ValuesWrite, WindowsReplaceOnlyTheirValues) {
    struct Case {
        const char16_t* stored;
        std::uint32_t start;
        std::vector<std::int32_t> values;
        const char16_t* expected;  // null: bare 14, the text unchanged
    };
    // Start 2 replaces the 3 and the 4. Start 4 replaces the 5 and appends the 9, and start 5, the
    // number of values, only appends. Start 6 would leave a gap and is refused. In the last case
    // the blanks before the window become single ones, while the text behind it keeps its trailing
    // blank.
    const std::vector<Case> cases{
        {u"1 2 3 4 5", 2, {8, 9}, u"1 2 8 9 5"},
        {u"1 2 3 4 5", 4, {8, 9}, u"1 2 3 4 8 9"},
        {u"1 2 3 4 5", 5, {8, 9}, u"1 2 3 4 5 8 9"},
        {u"1 2 3 4 5", 6, {8, 9}, nullptr},
        {u"1 2 3", 0, {7, 8}, u"7 8 3"},
        {u"1 2 3", 3, {4}, u"1 2 3 4"},
        {u" 1\t 2  3 ", 1, {9}, u"1 9 3 "},
    };
    for (const Case& c : cases) {
        xercesc::DOMElement* element = Element(c.stored);
        const std::uint32_t code = BareCode([&] { WriteI32(element, c.start, c.values); });
        EXPECT_EQ(code, c.expected == nullptr ? 14u : 0u);
        // A refused write is held to the stored text, so a partial change would show here.
        EXPECT_EQ(Text(element), c.expected != nullptr ? c.expected : c.stored) << c.start;
    }
    // Without text only start 0 is in range, and the refused write must not leave an empty text
    // node behind.
    xercesc::DOMElement* bare = Element();
    EXPECT_EQ(BareCode([&] { WriteI32(bare, 1, {5}); }), 14u);
    EXPECT_EQ(bare->getFirstChild(), nullptr);
    WriteI32(bare, 0, {5, 6});
    EXPECT_EQ(Text(bare), u"5 6");
}

TEST_F(ValuesWrite, SingleValueReplacesTheWholeText) {
    xercesc::DOMElement* element = Element(u"5");
    // The start of 3 has no effect for a single value; in a sequence of one value it would be out
    // of range.
    codec.ValuesWriteTyped(element, 3, 1, 3, Array<std::int32_t>(3, {9}));
    EXPECT_EQ(Text(element), u"9");
    // Several values given to a single value are all its one text.
    codec.ValuesWriteTyped(element, 3, 1, 0, Array<std::int32_t>(3, {1, 2}));
    EXPECT_EQ(Text(element), u"1 2");
}

TEST_F(ValuesWrite, ArraysWithoutValuesOrOfRefusedTags) {
    xercesc::DOMElement* element = Element();
    // An array without values is no error and does not create a text node either.
    codec.ValuesWriteTyped(element, 3, 0, 0, DataCache::ValueArrayVq());
    EXPECT_EQ(element->getFirstChild(), nullptr);

    // Between WriteBegin and WriteAbort the array counts as having no values: nothing is written
    // and nothing is thrown.
    DataCache::ValueArrayVq writing = Array<std::int32_t>(3, {1, 2});
    ASSERT_NE(writing.WriteBegin(3, 2), nullptr);
    codec.ValuesWriteTyped(element, 3, 0, 0, writing);
    EXPECT_EQ(element->getFirstChild(), nullptr);
    writing.WriteAbort();

    xercesc::DOMElement* stored = Element(u"1 2");
    // This storage is on the stack, so each array must give up ownership before its destructor
    // could try to free it.
    std::int32_t raw[2] = {4, 5};
    for (const std::uint32_t tag : {0u, 10u, 15u}) {
        DataCache::ValueArrayVq odd(tag, 2, raw, true);
        odd.OwnershipRelease();
        EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(stored, 3, 0, 0, odd); }), 23u) << tag;
    }
    // Values without storage.
    DataCache::ValueArrayVq empty(3, 5, nullptr, true);
    EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(stored, 3, 0, 0, empty); }), 26u);
    EXPECT_EQ(Text(stored), u"1 2");
}

// Only mixes that read back as written are stored: references and strings of a sequence must
// meet a descriptor of their own kind.
TEST_F(ValuesWrite, MixesOfArrayAndDescriptor) {
    // The test holds this instance itself and releases it once the refused writes are done.
    DataCache::ToIPluginInstanceImp1* instance =
        DataCache::ToIPluginInstanceImp1::Create(1, entity);
    const DataCache::ValueArrayVq references = Array<DataCache::IPluginInstanceVq*>(9, {instance});
    // The array is held by reference, so the cases must name arrays that outlive them, not
    // temporaries.
    struct Case {
        std::uint32_t type;
        std::uint8_t single;
        const DataCache::ValueArrayVq& values;
    };
    const DataCache::ValueArrayVq strings = Strings({u"7"});
    const DataCache::ValueArrayVq numbers = Array<std::int32_t>(3, {7});
    // Strings may not go into a number sequence, nor numbers into a string sequence. Numbers and
    // references do not mix in either direction, whether the descriptor is single or not.
    for (const Case& c : {Case{3, 0, strings}, Case{8, 0, numbers}, Case{9, 0, numbers},
                          Case{9, 1, numbers}, Case{3, 0, references}, Case{3, 1, references}}) {
        xercesc::DOMElement* element = Element(u"1");
        EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(element, c.type, c.single, 0, c.values); }),
                  23u)
            << c.type;
        EXPECT_EQ(Text(element), u"1");
        // A count of 1 shows that no string child or second text node was added beside the old
        // text.
        EXPECT_EQ(ChildCount(element), 1u);
    }
    instance->Release();

    // Numbers of different types do mix: the i32 value 7 is written into the f64 list as its text.
    xercesc::DOMElement* f64 = Element(u"0.5 0.25");
    codec.ValuesWriteTyped(f64, 6, 0, 1, numbers);
    EXPECT_EQ(Text(f64), u"0.5 7");
    xercesc::DOMElement* single = Element();
    // A string is accepted for a single number because it becomes the whole text, and it reads
    // back as 42.
    codec.ValuesWriteTyped(single, 3, 1, 0, Strings({u"42"}));
    DataCache::IAttributeVq* attribute = Attribute(3, 0, 1);
    DataCache::ValueBufferVq buffer;
    codec.ValuesRead(single, nullptr, attribute, 0, QRV::XmlAttribute::kAllValues, buffer);
    ASSERT_EQ(buffer.CountGet(), 1);
    EXPECT_EQ(buffer.ElementGet<std::int32_t>(), 42);
}

TEST_F(ValuesWrite, ReferenceWindows) {
    DataCache::ToIPluginInstanceImp1* seven = DataCache::ToIPluginInstanceImp1::Create(7, entity);
    const auto references = Array<DataCache::IPluginInstanceVq*>(9, {seven});
    xercesc::DOMElement* element = Element(u"#xpointer(id(\"kor1\") id(\"kor2\"))");
    // Start 1 replaces kor2 inside the parentheses and leaves kor1 alone.
    codec.ValuesWriteTyped(element, 9, 0, 1, references);
    EXPECT_EQ(Text(element), u"#xpointer(id(\"kor1\") id(\"kor7\"))");
    // Start 2 is the end of the list, so the reference is appended before the closing parenthesis.
    // That kor7 is already there does not matter.
    codec.ValuesWriteTyped(element, 9, 0, 2, references);
    EXPECT_EQ(Text(element), u"#xpointer(id(\"kor1\") id(\"kor7\") id(\"kor7\"))");

    // Blanks alone are not an empty reference list: the write fails with 23, even at start 0.
    xercesc::DOMElement* blanks = Element(u"  ");
    EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(blanks, 9, 0, 0, references); }), 23u);
    EXPECT_EQ(Text(blanks), u"  ");
    xercesc::DOMElement* bare = Element();
    EXPECT_EQ(BareCode([&] { codec.ValuesWriteTyped(bare, 9, 0, 1, references); }), 14u);
    seven->Release();
}

TEST_F(ValuesWrite, StringWindows) {
    xercesc::DOMElement* element = Element();
    codec.ValuesWriteTyped(element, 8, 0, 0, Strings({u"a", u"b", u"c"}));
    // Only the middle child gets new text; its neighbours keep theirs.
    codec.ValuesWriteTyped(element, 8, 0, 1, Strings({u"x"}));
    std::u16string texts;
    for (xercesc::DOMElement* s = domHelper::FirstChildElementGet(element); s != nullptr;
         s = domHelper::NextSiblingElement(s))
        texts += Text(s) + u"|";
    EXPECT_EQ(texts, u"a|x|c|");

    xercesc::DOMElement* two = Element();
    codec.ValuesWriteTyped(two, 8, 0, 0, Strings({u"a", u"b"}));
    // String sequences take a start past the end: with two strings, start 5 appends a third and
    // fills no gap. A number list answers such a start with 14.
    codec.ValuesWriteTyped(two, 8, 0, 5, Strings({u"x"}));
    EXPECT_EQ(domHelper::ChildElementCount(two), 3u);
    EXPECT_EQ(Text(domHelper::NextSiblingElement(
                  domHelper::NextSiblingElement(domHelper::FirstChildElementGet(two)))),
              u"x");

    // For a single string the start has no effect and only the first value is used. It becomes the
    // element's own text, not a child.
    xercesc::DOMElement* single = Element(u"old");
    codec.ValuesWriteTyped(single, 8, 1, 4, Strings({u"new", u"ignored"}));
    EXPECT_EQ(Text(single), u"new");
    EXPECT_EQ(domHelper::ChildElementCount(single), 0u);
}

TEST_F(ValuesWrite, FromARecord) {
    DataCache::IAttributeVq* attribute = Attribute(3);
    // The last argument is the start: with 1, the 9 replaces the second of the three values.
    DataCache::ValueRecordVq record(attribute, 2, 1);
    record.ValuesGet() = Array<std::int32_t>(3, {9});
    xercesc::DOMElement* element = Element(u"1 2 3");
    codec.ValuesWriteFromAttr(element, record);
    EXPECT_EQ(Text(element), u"1 9 3");
    // A record made without an attribute has no descriptor to write by, which gives 21.
    DataCache::ValueRecordVq orphan;
    EXPECT_EQ(BareCode([&] { codec.ValuesWriteFromAttr(element, orphan); }), 21u);
}

TEST_F(ValuesWrite, ValueCountSet) {
    DataCache::IAttributeVq* numbers = Attribute(3);
    xercesc::DOMElement* element = Element(u"1 2 3");
    // The count can only shorten a list; 5 for three values changes nothing.
    codec.ValueCountSet(element, numbers, 5);
    EXPECT_EQ(Text(element), u"1 2 3");
    // The cut falls right before the first dropped value, so the blank after the 2 stays.
    codec.ValueCountSet(element, numbers, 2);
    EXPECT_EQ(Text(element), u"1 2 ");
    // A number list cannot be cut to 0 values in this way.
    EXPECT_EQ(BareCode([&] { codec.ValueCountSet(element, numbers, 0); }), 14u);
    xercesc::DOMElement* bare = Element();
    codec.ValueCountSet(bare, numbers, 1);
    EXPECT_EQ(bare->getFirstChild(), nullptr);

    xercesc::DOMElement* single = Element(u"text");
    // A single value cannot be given a count of 2.
    EXPECT_EQ(BareCode([&] { codec.ValueCountSet(single, Attribute(8, 0, 1), 2); }), 14u);
    xercesc::DOMElement* strings = Element();
    codec.ValuesWriteTyped(strings, 8, 0, 0, Strings({u"a", u"b", u"c"}));
    codec.ValueCountSet(strings, Attribute(8), 1);
    EXPECT_EQ(domHelper::ChildElementCount(strings), 1u);
    DataCache::IAttributeVq* references = Attribute(9);
    xercesc::DOMElement* list = Element(u"#xpointer(id(\"kor1\") id(\"kor2\"))");
    // The cut keeps the blank after kor1 and puts the closing parenthesis back, so the text is
    // still a complete list.
    codec.ValueCountSet(list, references, 1);
    EXPECT_EQ(Text(list), u"#xpointer(id(\"kor1\") )");
}

// Lists of more than 1000 values go through one temporary file, which is gone afterwards; the
// text is the memory route's.
TEST_F(ValuesWrite, LongListsThroughATemporaryFile) {
    // 1000 values are the longest list that stays in memory, so no temporary name has been asked
    // for yet. One value more asks for the first.
    xercesc::DOMElement* thousand = Element();
    WriteI32(thousand, 0, Sequence(1, 1000));
    EXPECT_EQ(oq::platform::fault::FileCallsGet().tempNames, 0u);
    EXPECT_EQ(Text(thousand), Numbers(1, 1000));

    xercesc::DOMElement* more = Element();
    WriteI32(more, 0, Sequence(1, 1001));
    EXPECT_EQ(oq::platform::fault::FileCallsGet().tempNames, 1u);
    EXPECT_EQ(Text(more), Numbers(1, 1001));
    EXPECT_TRUE(TempDirEmpty());

    // A window of its own 1500 values into a stored list, through the file too.
    xercesc::DOMElement* window = Element(Numbers(1, 2000).c_str());
    // The window covers the stored values 1001 to 2000 and runs 500 past them, which makes 2500
    // values in the result.
    WriteI32(window, 1000, Sequence(5001, 1500));
    EXPECT_EQ(oq::platform::fault::FileCallsGet().tempNames, 2u);
    EXPECT_EQ(Text(window), Numbers(1, 1000) + u" " + Numbers(5001, 1500));
    EXPECT_TRUE(TempDirEmpty());

    // The doubles must come out as 0.1 and not as a longer expansion, also on the file route.
    const std::vector<double> floats(3000, 0.1);
    xercesc::DOMElement* f64 = Element();
    codec.ValuesWriteTyped(f64, 6, 0, 0, Array(6, floats));
    std::u16string expected = u"0.1";
    for (int i = 1; i < 3000; ++i) expected += u" 0.1";
    EXPECT_EQ(Text(f64), expected);
}

// The literal text of a time pattern may be long and need not be ASCII: both routes keep it.
TEST_F(ValuesWrite, PatternTimesWithLongOrWideLiterals) {
    // Both patterns use only the year and the month; the rest of each pattern is copied between
    // them as it stands.
    const oq::rgo::Timestamp day(2023, 11, 24, 0, 0, 0, 0.0);
    const std::u16string dashes(3000, u'-');
    const std::pair<std::u16string, std::u16string> patterns[] = {
        {u"YYYY\u5e74MM", u"2023\u5e7411"}, {u"YYYY" + dashes + u"MM", u"2023" + dashes + u"11"}};
    for (const auto& [pattern, one] : patterns) {
        QRV::XmlAttribute patterned(&log, pattern.c_str());
        // Two values stay in memory, while 1001 are just enough for the file.
        for (const std::size_t n : {std::size_t{2}, std::size_t{1001}}) {
            xercesc::DOMElement* element = Element();
            patterned.ValuesWriteTyped(element, 7, 0, 0,
                                       Array(7, std::vector<oq::rgo::Timestamp>(n, day)));
            std::u16string expected = one;
            for (std::size_t i = 1; i < n; ++i) expected += u" " + one;
            // The long pattern gives about three million characters, so the texts are compared as
            // a bool and not printed on a mismatch.
            EXPECT_TRUE(Text(element) == expected) << n;
        }
    }
    EXPECT_TRUE(TempDirEmpty());
}

TEST_F(ValuesWrite, UnusableTemporaryFilesFallBackToMemory) {
    // The first request for a temporary name fails, and the write must still succeed with the same
    // text.
    oq::platform::fault::TempNameFailNth(1);
    xercesc::DOMElement* refused = Element();
    WriteI32(refused, 0, Sequence(1, 5000));
    EXPECT_EQ(Text(refused), Numbers(1, 5000));

    // The list is 23892 characters long, so even the largest limit is reached before all of it is
    // written.
    for (const std::uint64_t limit : {0ull, 1ull, 9000ull}) {
        // Clears the limit of the round before and the failed name above, so each round meets one
        // fault only.
        oq::testing::SeamsReset();
        oq::platform::fault::WriteLimit(limit);
        xercesc::DOMElement* full = Element();
        WriteI32(full, 0, Sequence(1, 5000));
        EXPECT_EQ(Text(full), Numbers(1, 5000)) << limit;
        // The partly written file must be deleted although its content was given up.
        EXPECT_TRUE(TempDirEmpty()) << limit;
    }
    oq::testing::SeamsReset();

    // This directory is not created. The inner redirection replaces the fixture's until the test
    // ends.
    oq::testing::TempDirPoint missing(temp.Wide("missing") + u"/");
    xercesc::DOMElement* nowhere = Element();
    WriteI32(nowhere, 0, Sequence(1, 5000));
    EXPECT_EQ(Text(nowhere), Numbers(1, 5000));
}

TEST_F(ValuesWrite, FailedReadBackLeavesTheElement) {
    xercesc::DOMElement* element = Element(u"1 2");
    // By the time of the read the file is complete, and unlike a failed creation or write this
    // failure is not made good from memory. The old text survives because the element is changed
    // only after the read back.
    oq::platform::fault::ReadFailNth(1);
    EXPECT_EQ(BareCode([&] { WriteI32(element, 0, Sequence(1, 1001)); }), 68u);
    EXPECT_EQ(Text(element), u"1 2");
    EXPECT_TRUE(TempDirEmpty());
}

// Every allocation and every file call of a long-list write fails in turn: each failure leaves
// the text as it was, each success the whole new text, and no temporary file stays behind.
TEST_F(ValuesWrite, LongListFaultSweep) {
    struct Case {
        std::u16string stored;
        std::uint32_t start;
        std::u16string expected;
    };
    // The first case starts from an element without text, the second replaces the tail of a stored
    // list. Both write 1500 values, enough for the file route.
    const std::vector<Case> cases{
        {u"", 0, Numbers(1, 1500)},
        {Numbers(1, 2000), 1000, Numbers(1, 1000) + u" " + Numbers(1, 1500)},
    };
    const std::vector<std::int32_t> values = Sequence(1, 1500);
    const DataCache::ValueArrayVq array = Array(3, values);
    for (const Case& c : cases) {
        xercesc::DOMElement* element = nullptr;
        const oq::testing::SeamCounts counts = oq::testing::Sweep(
            oq::testing::AllSeams(), 997,
            [&] { element = Element(c.stored.empty() ? nullptr : c.stored.c_str()); },
            [&] {
                // The sweep needs a yes or no to pick the check that follows, so whatever is
                // thrown becomes false.
                try {
                    codec.ValuesWriteTyped(element, 3, 0, c.start, array);
                    return true;
                } catch (...) {
                    return false;
                }
            },
            [&] {
                EXPECT_EQ(Text(element), c.stored);
                ExpectNoTemporaryLeft();
            },
            [&] {
                // A run with a fault can end here too, when the memory route takes over; the text
                // must then be complete.
                EXPECT_EQ(Text(element), c.expected);
                ExpectNoTemporaryLeft();
            });
        // These counts show that the sweep really reached the seams, and that one write asks for
        // one name and does one read.
        EXPECT_GT(counts.at(oq::testing::Seam::Alloc), 0u);
        EXPECT_EQ(counts.at(oq::testing::Seam::TempName), 1u);
        EXPECT_GT(counts.at(oq::testing::Seam::Write), 0u);
        EXPECT_EQ(counts.at(oq::testing::Seam::Read), 1u);
    }
}

class TempFileTest : public ::testing::Test {
  protected:
    oq::testing::TempDir temp;
    oq::testing::TempDirPoint point{temp.Wide() + u"/"};
};

TEST_F(TempFileTest, PrivateScratchFileReadBackThroughItsHandle) {
    std::u16string name;
    const oq::platform::FileHandle file = QRV::TempFileCreate(u"OQ", name);
    ASSERT_NE(file, oq::platform::kInvalidFileHandle);
    const std::filesystem::path path(name);
    EXPECT_EQ(path.parent_path(), temp.Path());
    EXPECT_EQ(path.filename().u16string().substr(0, 2), u"OQ");
    EXPECT_EQ(path.extension(), ".tmp");
#ifndef _WIN32
    // The mask leaves the permission bits, which must let the owner read and write and give nobody
    // else access.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
    std::uint32_t done = 0;
    ASSERT_TRUE(oq::platform::FileWrite(file, "1 2 3", 5, done));
    // Reading goes on from where the write ended, so the position has to go back to the start
    // first.
    ASSERT_TRUE(oq::platform::FileSeek(file, 0));
    char back[8] = {};
    // Eight bytes are asked for and five are there; done then holds 5 and bounds the string built
    // from the buffer.
    ASSERT_TRUE(oq::platform::FileRead(file, back, 8, done));
    EXPECT_EQ(std::string(back, done), "1 2 3");
    // TempFileCreate leaves the closing and the deleting to its caller, unlike the TempFile class.
    EXPECT_TRUE(oq::platform::FileClose(file));
    EXPECT_TRUE(oq::platform::FileDelete(name.c_str()));
}

TEST_F(TempFileTest, DeletesItselfAndFailsWithoutADirectory) {
    {
        QRV::TempFile file;
        // Construction alone makes no file; the first NameGet creates it and opens the handle.
        EXPECT_EQ(file.HandleGet(), oq::platform::kInvalidFileHandle);
        const std::u16string name = file.NameGet();
        ASSERT_NE(file.HandleGet(), oq::platform::kInvalidFileHandle);
        EXPECT_EQ(file.NameGet(), name);  // made once
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(name)));
        EXPECT_FALSE(std::filesystem::is_empty(temp.Path()));
    }
    // Leaving the scope destroyed the object, and its file went with it.
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));

    oq::testing::TempDirPoint missing(temp.Wide("missing") + u"/");
    // The output name is assigned only on success, so the old content must survive the failure.
    std::u16string name(u"kept");
    EXPECT_EQ(QRV::TempFileCreate(u"OQ", name), oq::platform::kInvalidFileHandle);
    EXPECT_EQ(name, u"kept");
}

}  // namespace
