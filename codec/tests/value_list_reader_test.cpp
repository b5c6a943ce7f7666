/*
 * Pins down how ValueListReader walks blank-separated number lists and "#xpointer(...)" reference
 * lists, and how StringElementList walks strings kept as child elements. The reader is a cursor:
 * reads and skips move it, Count looks ahead from where it stands, and the copy calls cut a list
 * so that a part can be replaced. Refusals are thrown codes, which BareCode turns into a number, 0
 * standing for no throw. Type 3 is used here for 32-bit integers, 6 for doubles and 9 for
 * references.
 */
#include <cstdint>
#include <string>

#include <xercesc/dom/DOMNodeList.hpp>

#include "codec/string_element_list.h"
#include "codec/tests/codec_test_util.h"
#include "codec/value_list_reader.h"
#include "testhost/testing/bare_code.h"

namespace {

using codec_testing::Str;
using codec_testing::Text;
using QRV::ValueListReader;
using testhost::testing::BareCode;

// Passes no length, so the count comes from the walk unit by unit that the block counts are held
// against below.
std::uint32_t CountOf(const char16_t* text, std::uint32_t type) {
    ValueListReader reader(text, type, nullptr);
    return reader.Count();
}

TEST(ValueListReaderTest, CountsValuesWithoutMovingTheCursor) {
    EXPECT_EQ(CountOf(u" 1 2\t3\n", 3), 3u);
    EXPECT_EQ(CountOf(u"", 3), 0u);
    EXPECT_EQ(CountOf(u"  \r\n", 6), 0u);
    EXPECT_EQ(CountOf(u"1\v2\f3", 3), 1u);  // VT and FF are no blanks
    EXPECT_EQ(CountOf(u"#xpointer()", 9), 0u);
    EXPECT_EQ(CountOf(u"#xpointer(id(\"kor1\") id(\"kor2\"))", 9), 2u);
    // Counting a reference list ends at the first thing that is no token, so kor2 behind "bogus"
    // is left out.
    EXPECT_EQ(CountOf(u"#xpointer(id(\"kor1\") bogus id(\"kor2\"))", 9), 1u);
    ValueListReader reader(u"5 6 7", 3, nullptr);
    ASSERT_TRUE(reader.Skip(1));
    // Two of three values are left after the skip; reading 6 next proves that Count left the
    // cursor in place.
    EXPECT_EQ(reader.Count(), 2u);
    std::int32_t value = 0;
    EXPECT_TRUE(reader.ValueRead(value));
    EXPECT_EQ(value, 6);
}

// Counts over a known length go eight units at a time; they agree with the unit walk for every
// cut of a text with runs of each blank across the block edges.
TEST(ValueListReaderTest, CountsInBlocksAgreeWithTheUnitWalk) {
    const std::u16string text =
        u"1 22 333\t4444\n\r55555  666666 7 \t\n 88 9999999999999 1\r2\v3 #xpointer( x";
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // The nine starts shift the blanks against the eight-unit blocks. The test against cut
        // keeps the unsigned cut - from from wrapping.
        for (std::size_t from = 0; from < 9 && from <= cut; ++from) {
            const std::u16string part = text.substr(from, cut - from);
            ValueListReader unknown(part.c_str(), 6, nullptr);
            ValueListReader known(part.c_str(), 6, nullptr,
                                  static_cast<std::uint32_t>(part.size()));
            ASSERT_EQ(known.Count(), unknown.Count()) << cut << " " << from;
        }
    }
    // Skips over a known length stop where the unit walk stops.
    for (std::size_t from = 0; from < 9; ++from) {
        const std::u16string part = text.substr(from);
        // The text holds 13 tokens, "2\v3" being one since VT is no blank, so the larger counts
        // also compare skips that run out.
        for (std::uint32_t n = 0; n < 24; ++n) {
            ValueListReader unknown(part.c_str(), 6, nullptr);
            ValueListReader known(part.c_str(), 6, nullptr,
                                  static_cast<std::uint32_t>(part.size()));
            ASSERT_EQ(known.Skip(n), unknown.Skip(n)) << from << " " << n;
            ASSERT_EQ(known.OffsetGet(), unknown.OffsetGet()) << from << " " << n;
        }
    }
    const std::u16string many = u"  " + codec_testing::Numbers(1, 5000) + u" ";
    EXPECT_EQ(
        ValueListReader(many.c_str(), 3, nullptr, static_cast<std::uint32_t>(many.size())).Count(),
        5000u);
    ValueListReader window(many.c_str(), 3, nullptr, static_cast<std::uint32_t>(many.size()));
    ASSERT_TRUE(window.Skip(4321));
    std::int32_t value = 0;
    ASSERT_TRUE(window.ValueRead(value));
    EXPECT_EQ(value, 4322);
    // Value 4322 has been read, which leaves 678; a skip of 700 fails and stands at the end.
    EXPECT_FALSE(window.Skip(700));
    EXPECT_TRUE(window.AtEnd());
}

TEST(ValueListReaderTest, SkipStopsAtTheEnd) {
    ValueListReader reader(u"1 2 3", 3, nullptr);
    EXPECT_TRUE(reader.Skip(0));
    EXPECT_FALSE(reader.Skip(4));
    EXPECT_TRUE(reader.AtEnd());
    // A start at 2^31 and above is a count like any other.
    ValueListReader big(u"1 2", 3, nullptr);
    EXPECT_FALSE(big.Skip(0x80000000u));
}

TEST(ValueListReaderTest, NumberTokensReadAtMostSixtyUnits) {
    ValueListReader hex(u"0x10 7", 3, nullptr);
    std::int32_t value = -1;
    // The number ends at the "x", yet the cursor passes the whole token, so the next read gives 7
    // and not a leftover.
    ASSERT_TRUE(hex.ValueRead(value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(hex.ValueRead(value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(hex.ValueRead(value));
    EXPECT_EQ(value, 7);

    const std::u16string longToken = std::u16string(60, u'0') + u"5 9";
    ValueListReader cut(longToken.c_str(), 3, nullptr);
    ASSERT_TRUE(cut.ValueRead(value));
    // Only the 60 zeros are converted; the 5 is dropped with its token and does not turn up as a
    // value of its own.
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(cut.ValueRead(value));
    EXPECT_EQ(value, 9);

    // Units are narrowed to their low byte: U+0131 reads as '1'.
    ValueListReader narrowed(u"\u01312", 3, nullptr);
    ASSERT_TRUE(narrowed.ValueRead(value));
    EXPECT_EQ(value, 12);
}

TEST(ValueListReaderTest, PrefixAndSuffixCopies) {
    struct Case {
        const char16_t* text;
        std::uint32_t n;
        const char16_t* prefix;  // null: bare 14
    };
    // Each copied value is followed by exactly one blank, even the last of "1 2", whatever blanks
    // the text has. Asking for more values than there are is refused, but 0 of an empty text is
    // fine.
    for (const Case& c : {Case{u"1  \t2\t\t3", 2, u"1 2 "}, Case{u"1  \t2\t\t3", 4, nullptr},
                          Case{u"", 0, u""}, Case{u"", 1, nullptr}, Case{u"1 2", 2, u"1 2 "}}) {
        ValueListReader reader(c.text, 3, nullptr);
        oq::rgo::String out;
        const std::uint32_t code = BareCode([&] { reader.PrefixCopy(c.n, out); });
        if (c.prefix == nullptr) {
            EXPECT_EQ(code, 14u) << c.n;
        } else {
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(Str(out), c.prefix);
        }
    }

    ValueListReader suffix(u"1 2  3 ", 3, nullptr);
    ASSERT_TRUE(suffix.Skip(1));
    oq::rgo::String rest;
    suffix.SuffixCopy(rest);
    EXPECT_EQ(Str(rest), u" 2  3 ");

    ValueListReader split(u"1 2 3 4 5", 3, nullptr);
    oq::rgo::String prefix;
    oq::rgo::String after;
    // Two values go to the prefix, the next two are dropped. New values fit between "1 2 " and "
    // 5" without further blanks.
    split.SplitAround(2, prefix, 2, after);
    EXPECT_EQ(Str(prefix), u"1 2 ");
    EXPECT_EQ(Str(after), u" 5");
}

TEST(ValueListReaderTest, ReferenceTokenCopies) {
    ValueListReader bogus(u"#xpointer(id(\"kor1\") bogus id(\"kor2\"))", 9, nullptr);
    oq::rgo::String out;
    // A list broken off by a bad token gives 16, not the 14 of a number list that is too short.
    EXPECT_EQ(BareCode([&] { bogus.PrefixCopy(2, out); }), 16u);

    ValueListReader cutShort(u"#xpointer(id(\"kor1\"", 9, nullptr);
    oq::rgo::String token;
    EXPECT_EQ(BareCode([&] { cutShort.ReferenceTokenCopy(token); }), 28u);

    ValueListReader numbers(u"1 2", 3, nullptr);
    EXPECT_EQ(BareCode([&] { numbers.ReferenceTokenCopy(token); }), 23u);

    // Tokens are copied as they stand, the blanks between them made one.
    ValueListReader list(u"#xpointer( id('kor1\")  id(\"kor2\") id(\"kor3\") )tail", 9, nullptr);
    oq::rgo::String prefix;
    oq::rgo::String suffix;
    // Neither part carries the opening, the ")" or the tail, so whoever joins them has to add the
    // frame.
    list.SplitAround(1, prefix, 1, suffix);
    EXPECT_EQ(Str(prefix), u"id('kor1\") ");
    EXPECT_EQ(Str(suffix), u" id(\"kor3\")");

    // A list that runs to the end without its ")" is copied to the end; at the end itself the
    // suffix is refused.
    ValueListReader open(u"#xpointer(id(\"kor1\") id(\"kor2\")", 9, nullptr);
    ASSERT_TRUE(open.Skip(1));
    oq::rgo::String openRest;
    open.SuffixCopy(openRest);
    EXPECT_EQ(Str(openRest), u" id(\"kor2\")");
    oq::rgo::String none;
    EXPECT_EQ(BareCode([&] { open.SuffixCopy(none); }), 28u);
}

TEST(ValueListReaderTest, Truncate) {
    struct Case {
        const char16_t* text;
        std::uint32_t type;
        std::uint32_t n;
        const char16_t* cut;  // null: unchanged
        std::uint32_t code;
    };
    // Cutting at the exact count still reports a change, with equal text; only a count beyond the
    // end reports none. A cut reference list is closed again and loses its tail, but one without
    // its ")" is refused.
    const Case cases[] = {
        {u"1 2 3", 3, 2, u"1 2 ", 0},
        {u"1 2 3", 3, 3, u"1 2 3", 0},
        {u"1 2 3", 3, 5, nullptr, 0},
        {u"#xpointer(id(\"kor1\") id(\"kor2\"))", 9, 1, u"#xpointer(id(\"kor1\") )", 0},
        {u"#xpointer(id(\"kor1\") id(\"kor2\"))x", 9, 2, u"#xpointer(id(\"kor1\") id(\"kor2\"))",
         0},
        {u"#xpointer(id(\"kor1\")", 9, 1, nullptr, 23},
    };
    for (const Case& c : cases) {
        ValueListReader reader(c.text, c.type, nullptr);
        oq::rgo::String out(u"untouched");
        bool changed = false;
        EXPECT_EQ(BareCode([&] { changed = reader.Truncate(c.n, out); }), c.code);
        if (c.code != 0) continue;
        EXPECT_EQ(changed, c.cut != nullptr);
        EXPECT_EQ(Str(out), c.cut != nullptr ? c.cut : u"untouched");
    }
}

TEST(ValueListReaderTest, LeanTokenSteps) {
    ValueListReader reader(u"ab  cd e", 3, nullptr);
    oq::rgo::String token(u"old");
    reader.TokenGet(token);
    EXPECT_EQ(Str(token), u"ab");
    reader.BlanksSkip();
    EXPECT_TRUE(reader.TokenSkip());
    EXPECT_TRUE(reader.SkipOne());
    EXPECT_FALSE(reader.TokenSkip());
    reader.Reset(u"#xpointer(id(\"kor4\"))", 9);
    EXPECT_TRUE(reader.SkipOne());
    EXPECT_FALSE(reader.SkipOne());
}

class StringElementListTest : public codec_testing::CodecTest {};

TEST_F(StringElementListTest, CountsAndRemovesBySNames) {
    xercesc::DOMElement* element = Element();
    domHelper::TextElementAppend(element, u"s", u"one");
    domHelper::TextElementAppend(element, u"x", u"other");
    domHelper::TextElementAppend(element, u"s", u"two");
    domHelper::TextElementAppend(element, u"y:s", u"prefixed");
    domHelper::TextNodeAppend(element, u"text");
    // Names must match exactly: the "y:s" and "x" elements are no values.
    EXPECT_EQ(QRV::StringElementList(element, 0).Count(), 2u);

    QRV::StringElementList(element, 0).RemoveFrom(5);
    EXPECT_EQ(element->getChildNodes()->getLength(), 5u);
    // Keeps one string and removes every node behind it, the "x", the "y:s" and the text node
    // included, not just the "s" elements.
    QRV::StringElementList(element, 0).RemoveFrom(1);
    ASSERT_EQ(element->getChildNodes()->getLength(), 1u);
    EXPECT_EQ(Text(domHelper::FirstChildElementGet(element)), u"one");
}

TEST_F(StringElementListTest, SequenceReadsAndSkips) {
    xercesc::DOMElement* element = Element();
    domHelper::TextElementAppend(element, u"s", u"a");
    domHelper::ElementAppend(element, u"s");  // no text: ""
    domHelper::TextElementAppend(element, u"s", u"c");
    QRV::StringElementList list(element, 0);
    EXPECT_TRUE(list.Skip(1));
    // The argument is a cap: two are left, and a cap of 1 gives 1. Neither call moves the list, as
    // the Read below still gets both.
    EXPECT_EQ(list.RemainingCount(5), 2u);
    EXPECT_EQ(list.RemainingCount(1), 1u);
    oq::rgo::String strings[3];
    EXPECT_EQ(list.Read(strings, 3), 2u);
    EXPECT_EQ(Str(strings[0]), u"");
    EXPECT_EQ(Str(strings[1]), u"c");
    EXPECT_FALSE(list.Skip(1));
}

TEST_F(StringElementListTest, SingleString) {
    xercesc::DOMElement* element = Element();
    QRV::StringElementList single(element, 1);
    // With 1 as the second argument the element itself is the value, so without any text it still
    // counts as one empty string.
    EXPECT_EQ(single.Count(), 1u);
    EXPECT_TRUE(single.Skip(1));
    EXPECT_FALSE(single.Skip(1));
    // Here 2 is past the only value and refused, while the sequence above took a start past its
    // end quietly.
    EXPECT_EQ(BareCode([&] { QRV::StringElementList(element, 1).RemoveFrom(2); }), 14u);
    EXPECT_EQ(BareCode([&] { QRV::StringElementList(element, 1).RemoveFrom(1); }), 0u);
    QRV::StringElementList reader(element, 1);
    oq::rgo::String strings[1] = {oq::rgo::String(u"old")};
    EXPECT_EQ(reader.Read(strings, 1), 1u);
    EXPECT_EQ(Str(strings[0]), u"");
    EXPECT_EQ(reader.Read(strings, 1), 0u);
}

}  // namespace
