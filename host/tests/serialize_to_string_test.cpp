/*
 * Checks that a DOM document is serialised into a String with its carriage returns written as
 * character references, and that this happens in memory only. The documents are built here with a
 * CR in both element text and a comment. The in-place replacement routine is tested on its own
 * through both of its overloads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMLSException.hpp>

#include "host/replace_all.h"
#include "host/serialize_to_string.h"
#include "host/tests/dom_document_util.h"
#include "platform/current_dir.h"
#include "platform/testing/temp_dir.h"

namespace {

using oq::rgo::String;

std::u16string Std(const String& text) {
    return std::u16string(text.Begin(), text.End());
}

// A value element with `text`, then a comment holding a CR.
oq::xml::testing::DocumentPtr Document(const char16_t* text) {
    oq::xml::testing::DocumentPtr document = oq::xml::testing::NewDocument();
    oq::xml::testing::Child(document.get(), u"v", text);
    // A CR outside element text shows that the replacement covers the whole output.
    document->getDocumentElement()->appendChild(document->createComment(u"c\rd"));
    return document;
}

TEST(SerializeToString, CarriageReturnsBecomeReferences) {
    const auto document = Document(u"a\r\nb");
    // Old content shows that the result replaces the string instead of being appended to it.
    String text(u"left over");
    oq::xml::dom::SerializeToString(document.get(), false, nullptr, nullptr, text);
    // The line feed stays as it is. A raw CR would be lost on reading back, since XML parsers turn
    // CR LF into a single LF.
    EXPECT_EQ(Std(text),
              u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>"
              u"<root><v>a&#xD;\nb</v><!--c&#xD;d--></root>");
    oq::xml::dom::SerializeToString(document.get(), true, nullptr, nullptr, text);
    EXPECT_NE(Std(text).find(u"\n  <v>a&#xD;\nb</v>"), std::u16string::npos) << "pretty";
}

// Serialising makes no writer and opens no file: the current folder, with a file in it, stays
// as it was.
TEST(SerializeToString, TouchesNoFile) {
    oq::testing::TempDir dir;
    dir.Write("h.qrv", "old header");
    std::u16string cwd;
    // The old folder must be known before switching, because the current folder belongs to the
    // whole process and would otherwise affect later tests.
    ASSERT_TRUE(oq::platform::CurrentDirectoryGet(cwd));
    ASSERT_TRUE(oq::platform::CurrentDirectorySet(dir.Wide().c_str()));
    const auto document = Document(u"a\r\nb");
    String text;
    oq::xml::dom::SerializeToString(document.get(), true, nullptr, nullptr, text);
    // Restored before the checks and before the temporary directory goes away; Windows does not
    // remove a folder that is a process's current one.
    oq::platform::CurrentDirectorySet(cwd.c_str());
    EXPECT_FALSE(text.IsEmpty());
    std::size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename(), "h.qrv");
        ++names;
    }
    EXPECT_EQ(names, 1u);
    EXPECT_EQ(dir.Read("h.qrv"), "old header");
}

TEST(SerializeToString, SerializerErrorsPassAndLeaveTheTextEmpty) {
    // U+0001 is not allowed in XML 1.0, so the serializer fails. Its exception reaches the caller,
    // and the old text is gone by then.
    const auto document = Document(u"a\u0001b");
    String text(u"left over");
    EXPECT_THROW(oq::xml::dom::SerializeToString(document.get(), false, nullptr, nullptr, text),
                 xercesc::DOMLSException);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(ReplaceAllInPlace, LeftToRightAfterTheInsertedText) {
    // The search resumes behind the inserted text: X to XX on "aXbX" gives "aXXbXX" and does not
    // loop on its own output. In "aaa" the match at 0 becomes "b" and one "a" is left, giving
    // "ba". A null or empty pattern changes nothing.
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* expected;
    } cases[] = {
        {u"aXbX", u"X", u"XX", u"aXXbXX"},
        {u"aXbX", u"", u"Y", u"aXbX"},
        {u"aXbX", nullptr, u"Y", u"aXbX"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"\r\r", u"\r", u"&#xD;", u"&#xD;&#xD;"},
        {u"abc", u"abc", u"", u""},
        {u"abc", u"x", u"y", u"abc"},
        {u"", u"x", u"y", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        String text(c.text);
        oq::xml::dom::ReplaceAllInPlace(text, c.pattern, c.replacement);
        EXPECT_EQ(Std(text), c.expected);
        // The String overload must give the same results, also when its arguments are built from
        // null pointers.
        String strings(c.text);
        oq::xml::dom::ReplaceAllInPlace(strings, String(c.pattern), String(c.replacement));
        EXPECT_EQ(Std(strings), c.expected);
    }
}

}  // namespace
