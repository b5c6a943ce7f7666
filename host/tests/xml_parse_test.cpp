/*
 * Checks the helpers that parse XML into a DOM document from a string or a file. Parsing happens
 * in the constructor, so a constructed helper has its document, and a failure leaves as an
 * exception that ParseErrorOf turns into a message. The cases cover validation, encodings, file
 * names and file errors injected through the platform layer.
 */
#include <gtest/gtest.h>

#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/tests/xml_test_util.h"
#include "host/xml_parse.h"
#include "platform/fs.h"
#include "platform/testing/temp_dir.h"

namespace {

using oq::xml::testing::ParseErrorOf;
using oq::xml::testing::Text;
using StringParser = XercesDOMStringParser<std::u16string, char16_t>;

// Takes the common base of both parsers. The document must have a root element, which holds after
// a successful parse.
std::u16string RootText(const XercesDOMParserHelper& parsed) {
    const xercesc::DOMElement* root = parsed.DocumentGet()->getDocumentElement();
    return Text(root->getTextContent());
}

TEST(XmlParse, StringParserOwnsTheDocument) {
    const StringParser parsed(u"<root a=\"1\">text</root>");
    ASSERT_NE(parsed.DocumentGet(), nullptr);
    EXPECT_EQ(Text(parsed.DocumentGet()->getDocumentElement()->getTagName()), u"root");
    EXPECT_EQ(RootText(parsed), u"text");
}

TEST(XmlParse, MalformedTextThrowsFromTheConstructor) {
    const std::u16string message = ParseErrorOf([] { StringParser parsed(u"<a><b></a>"); });
    EXPECT_FALSE(message.empty());
    // Empty text is an error as well, since a document needs a root element.
    EXPECT_FALSE(ParseErrorOf([] { StringParser parsed(u""); }).empty());
}

TEST(XmlParse, ValidatesOnlyWithADocumentType) {
    // Undeclared attributes are a validity error only when a DOCTYPE asks for validation.
    EXPECT_NO_THROW(StringParser(u"<r x=\"1\"/>"));
    // The text is well formed; it fails only because x is not declared for r.
    EXPECT_FALSE(ParseErrorOf([] {
                     StringParser parsed(u"<!DOCTYPE r [<!ELEMENT r EMPTY>]><r x=\"1\"/>");
                 }).empty());
}

TEST(XmlParse, WarningDoesNotStopTheParse) {
    // Declaring an attribute list for an undeclared element is a warning only.
    EXPECT_NO_THROW(StringParser(
        u"<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST undeclared a CDATA #IMPLIED>]><r/>"));
}

TEST(XmlParse, StringIsReadAsUtf16WhateverItsDeclarationSays) {
    // The second character lies outside ISO-8859-1 and takes two UTF-16 units, so decoding by the
    // declared encoding could not produce it.
    const StringParser parsed(
        u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\u00E9\U0001F600</r>");
    EXPECT_EQ(RootText(parsed), u"\u00E9\U0001F600");
}

TEST(XmlParse, FileParserReadsNonAsciiPaths) {
    const oq::testing::TempDir dir;
    // The file name is given as UTF-8 bytes and reaches the parser as UTF-16. The blank in it also
    // shows that the path is not read as a URI.
    dir.Write("d\xC3\xA9j\xC3\xA0 vu.qrv",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\xA9</r>");
    const XercesDOMFileParser parsed(dir.Wide("d\xC3\xA9j\xC3\xA0 vu.qrv").c_str());
    EXPECT_EQ(RootText(parsed), u"\u00E9");
}

TEST(XmlParse, FileParserFailuresLeaveTheConstructor) {
    const oq::testing::TempDir dir;
    EXPECT_ANY_THROW(XercesDOMFileParser parsed(dir.Wide("missing.qrv").c_str()));
    dir.Write("doc.qrv", "<r>text</r>");
    // The file exists, so this failure comes from the open call that is made to fail once.
    oq::platform::fault::OpenAccessDeniedNth(1);
    EXPECT_ANY_THROW(XercesDOMFileParser parsed(dir.Wide("doc.qrv").c_str()));
    // A read error ends the stream: the document is incomplete.
    oq::platform::fault::ReadFailNth(1);
    EXPECT_FALSE(
        ParseErrorOf([&] { XercesDOMFileParser parsed(dir.Wide("doc.qrv").c_str()); }).empty());
    // Both injected faults are used up, and the same path now parses, so the failures above were
    // not caused by the file.
    const XercesDOMFileParser parsed(dir.Wide("doc.qrv").c_str());
    EXPECT_EQ(RootText(parsed), u"text");
}

}  // namespace
