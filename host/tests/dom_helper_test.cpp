/*
 * Checks the DOM helpers on a small document: finding elements, reading and setting texts and
 * attributes, creating nodes, copying into another document, replacing characters that XML
 * forbids, and turning paths into URIs. Each fixture test parses the document anew and may change
 * it freely. Within a test the steps build on each other, as nodes added early are counted, copied
 * or written out later.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMNodeList.hpp>

#include "host/dom_helper.h"
#include "host/tests/xerces_fixture.h"
#include "host/tests/xml_test_util.h"
#include "host/xml_parse.h"

namespace {

using oq::xml::testing::Serialise;
using oq::xml::testing::Text;
using StringParser = XercesDOMStringParser<std::u16string, char16_t>;

// Makes a standard string, so that comparing with a literal looks at the content and not at
// addresses.
std::u16string Of(const oq::rgo::String& text) {
    return std::u16string(text.Begin(), text.End());
}

class DomHelper : public ::testing::Test {
  protected:
    xercesc::DOMElement* Root() { return parsed.DocumentGet()->getDocumentElement(); }
    xercesc::DOMDocument* Document() { return parsed.DocumentGet(); }

    // The root has five child nodes, four of them elements, with no white space between the tags:
    // a text node there would shift positions such as item(2), the comment. Both prefixes stand
    // for the same namespace, which lets a test tell a lookup by prefix from one by namespace.
    StringParser parsed{
        u"<root xmlns:kor=\"urn:k\" xmlns:other=\"urn:k\" a=\"1\">"
        u"<kor:include/><other:data/><!--c--><first><x/>text</first><second/></root>"};
};

TEST_F(DomHelper, LookupsCompareTheWrittenNodeName) {
    // The whole written name is compared, so the local part alone does not find "kor:include".
    EXPECT_EQ(domHelper::ChildElementGet(Root(), u"include"), nullptr);
    xercesc::DOMElement* include = domHelper::ChildElementGetQualified(Root(), u"kor", u"include");
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include, domHelper::ChildElementGet(Root(), u"kor:include"));
    // Same namespace, other prefix: not found.
    EXPECT_EQ(domHelper::ChildElementGetQualified(Root(), u"kor", u"data"), nullptr);
    // Simply strung together, these parts would spell "kor:include"; the lookup must put its own
    // colon between them.
    EXPECT_EQ(domHelper::ChildElementGetQualified(Root(), u"ko", u"r:include"), nullptr);

    EXPECT_EQ(domHelper::DocumentFirstChildElementGet(Document()), Root());
    EXPECT_EQ(domHelper::FirstChildElementGet(Root()), include);
    xercesc::DOMElement* first = domHelper::ChildElementGet(Root(), u"first");
    // The comment between the siblings is skipped.
    EXPECT_EQ(domHelper::NextSiblingElement(domHelper::NextSiblingElement(include)), first);
    // The comment is not counted.
    EXPECT_EQ(domHelper::ChildElementCount(Root()), 4u);
    EXPECT_EQ(domHelper::ElementCast(first->getFirstChild()), first->getFirstChild());
    EXPECT_EQ(domHelper::ElementCast(first->getLastChild()), nullptr);
    // Null goes in and null comes out for these four, so their calls can be nested without a check
    // at each step.
    for (auto* none :
         {domHelper::FirstChildElementGet(nullptr), domHelper::NextSiblingElement(nullptr),
          domHelper::ElementCast(nullptr), domHelper::ChildElementGet(nullptr, u"x")}) {
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(DomHelper, TextsSeeTheFirstTextChild) {
    // First child an element, second a text.
    EXPECT_EQ(Of(domHelper::TextGet(domHelper::ChildElementGet(Root(), u"first"))), u"text");
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"first")), u"text");
    // An element without text and a missing element both read as "", so this getter cannot tell
    // them apart; TextValueGet below gives null for the former.
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"second")), u"");
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"missing")), u"");
    EXPECT_EQ(domHelper::TextValueGet(domHelper::ChildElementGet(Root(), u"second")), nullptr);
}

TEST_F(DomHelper, AttributeGets) {
    EXPECT_TRUE(domHelper::AttributeHas(Root(), u"a"));
    EXPECT_FALSE(domHelper::AttributeHas(Root(), u"b"));
    EXPECT_EQ(Text(domHelper::AttributeValueGet(Root(), u"a")), u"1");
    // Absence is null here but "" in the String form below, where it looks the same as an empty
    // value.
    EXPECT_EQ(domHelper::AttributeValueGet(Root(), u"b"), nullptr);
    EXPECT_EQ(domHelper::AttributeValueGet(Document(), u"a"), nullptr);  // no attribute map
    EXPECT_EQ(Of(domHelper::AttributeValueGetString(Root(), u"b")), u"");
    EXPECT_EQ(Of(domHelper::AttributeValueGetString(Root(), oq::rgo::String(u"a"))), u"1");
    EXPECT_EQ(Of(domHelper::NamedItemValueGet(Root()->getAttributes(), u"a")), u"1");
}

TEST_F(DomHelper, GetOrCreateAddsOnlyUnderAnElement) {
    // The document node already has its root and gets no second element: the result is null and
    // the child count stays 1.
    EXPECT_EQ(domHelper::ChildElementGetOrCreate(Document(), u"new"), nullptr);
    EXPECT_EQ(Document()->getChildNodes()->getLength(), 1u);
    xercesc::DOMElement* created = domHelper::ChildElementGetOrCreate(Root(), u"new");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Root()->getLastChild(), created);
    // The second call finds the element made by the first and adds nothing.
    EXPECT_EQ(domHelper::ChildElementGetOrCreate(Root(), u"new"), created);
}

TEST_F(DomHelper, ElementCreationWithAndWithoutNamespace) {
    // An empty namespace text has to end up as a null URI, which is how the DOM marks a node
    // without a namespace.
    xercesc::DOMElement* plain = domHelper::ElementAppendNS(Root(), u"", u"p");
    xercesc::DOMElement* spaced = domHelper::ElementAppendNS(Root(), u"urn:n", u"n:q");
    EXPECT_EQ(plain->getNamespaceURI(), nullptr);
    EXPECT_EQ(Text(spaced->getNamespaceURI()), u"urn:n");
    EXPECT_EQ(Text(spaced->getLocalName()), u"q");
    // A comment parent takes nothing.
    EXPECT_EQ(domHelper::ElementAppend(Root()->getChildNodes()->item(2), u"x"), nullptr);
    xercesc::DOMElement* before =
        domHelper::ElementInsertBefore(Root(), Root()->getFirstChild(), u"b");
    EXPECT_EQ(Root()->getFirstChild(), before);
    // A null reference node means append at the end, as with insertBefore in the DOM.
    xercesc::DOMElement* appended = domHelper::ElementInsertBefore(Root(), nullptr, u"e");
    EXPECT_EQ(appended, Root()->getLastChild());

    StringParser other(u"<r/>");
    // A document may hold only one root element, so the old one has to go before another is
    // appended.
    domHelper::NodeRemove(other.DocumentGet()->getDocumentElement());
    xercesc::DOMElement* root =
        domHelper::DocumentElementAppendNS(other.DocumentGet(), u"urn:n", u"top");
    EXPECT_EQ(other.DocumentGet()->getDocumentElement(), root);
    EXPECT_EQ(Text(root->getNamespaceURI()), u"urn:n");
    xercesc::DOMElement* textElement = domHelper::TextElementAppend(root, u"t", u"v");
    EXPECT_EQ(textElement, domHelper::FirstChildElementGet(root));
    EXPECT_EQ(Of(domHelper::ChildTextGet(root, u"t")), u"v");
}

TEST_F(DomHelper, TextAndAttributeSetters) {
    xercesc::DOMElement* second = domHelper::ChildElementGet(Root(), u"second");
    domHelper::TextSet(second, u"one");
    domHelper::TextSet(second, u"two");
    // Still one child after two calls: the second text replaces the first instead of standing
    // beside it.
    EXPECT_EQ(second->getChildNodes()->getLength(), 1u);
    EXPECT_EQ(Of(domHelper::TextGet(second)), u"two");
    domHelper::ChildTextSet(Root(), u"second", u"three");
    // No element "third" exists yet, so this call creates it, while the call above changed an
    // existing one.
    domHelper::ChildTextSet(Root(), u"third", u"four");
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"second")), u"three");
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"third")), u"four");

    xercesc::DOMAttr* set = domHelper::AttributeSet(Root(), u"a", u"2");
    EXPECT_EQ(set, Root()->getAttributeNode(u"a"));  // reused
    // Unlike AttributeSet, this puts a new node in place of the old one, so a DOMAttr pointer
    // taken earlier no longer belongs to the element.
    xercesc::DOMAttr* added = domHelper::AttributeAdd(Root(), u"a", u"3");
    EXPECT_NE(added, set);
    EXPECT_EQ(Text(Root()->getAttribute(u"a")), u"3");
    domHelper::AttributeSetNS(Root(), u"urn:n", u"n:b", u"4");
    EXPECT_EQ(Text(Root()->getAttributeNS(u"urn:n", u"b")), u"4");
    domHelper::AttributeRemove(Root(), u"a");
    // Removing an attribute that is not there must pass without an error.
    domHelper::AttributeRemove(Root(), u"absent");
    EXPECT_FALSE(domHelper::AttributeHas(Root(), u"a"));

    StringParser other(u"<t/>");
    xercesc::DOMElement* target = other.DocumentGet()->getDocumentElement();
    // The target belongs to another document, and the DOM refuses foreign nodes, so copies have to
    // be made for it. Namespace declarations travel along as ordinary attributes.
    domHelper::AttributesCopy(Root(), target);
    EXPECT_EQ(Text(target->getAttributeNS(u"urn:n", u"b")), u"4");
    EXPECT_EQ(Text(target->getAttribute(u"xmlns:kor")), u"urn:k");
    // Takes both children of "first", the element x and the text after it.
    domHelper::ChildrenImport(domHelper::ChildElementGet(Root(), u"first"), target);
    EXPECT_EQ(Of(domHelper::TextGet(target)), u"text");
    EXPECT_NE(domHelper::ChildElementGet(target, u"x"), nullptr);
}

TEST_F(DomHelper, TextSetSanitizedKeepsTabAndCr) {
    xercesc::DOMElement* second = domHelper::ChildElementGet(Root(), u"second");
    // U+0001 is forbidden in XML 1.0 and becomes an underscore; tab and carriage return are
    // allowed and stay.
    domHelper::TextSetSanitized(second, u"\u0001\t\r");
    EXPECT_EQ(Of(domHelper::TextGet(second)), u"_\t\r");
}

// Every value that reaches the DOM is sanitised, so the document still serialises and parses.
TEST_F(DomHelper, ForbiddenUnitsNeverReachTheDom) {
    // Written as numbers because a literal cannot name a lone surrogate. 0x0001, 0xFFFE and
    // 0xD800, which is followed by b and not by a low surrogate, each become one underscore.
    // 0xD83D 0xDE00 is a valid pair, U+1F600, and stays. The final 0xDC00 has no high surrogate
    // before it and becomes the last underscore.
    const char16_t raw[] = {u'a', 0x0001, 0xFFFE, 0xD800, u'b', 0xD83D, 0xDE00, 0xDC00, 0};
    const std::u16string clean = u"a___b\U0001F600_";
    xercesc::DOMElement* second = domHelper::ChildElementGet(Root(), u"second");
    domHelper::TextSet(second, raw);
    domHelper::TextSet(second, raw);  // replacing an existing text child
    domHelper::ChildTextSet(Root(), u"cts", raw);
    domHelper::ChildTextElementAppend(Root(), u"ctea", raw);
    domHelper::TextElementAppendNS(Root(), u"urn:n", u"n:tean", raw);
    domHelper::AttributeAdd(Root(), u"added", raw);
    // "a" exists already and "fresh" does not, so the reusing and the creating path are both
    // covered.
    domHelper::AttributeSet(Root(), u"a", raw);
    domHelper::AttributeSet(Root(), u"fresh", raw);
    EXPECT_EQ(Of(domHelper::TextGet(second)), clean);
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"cts")), clean);
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"ctea")), clean);
    EXPECT_EQ(Of(domHelper::ChildTextGet(Root(), u"n:tean")), clean);
    for (const char16_t* name : {u"added", u"a", u"fresh"}) {
        EXPECT_EQ(Text(Root()->getAttribute(name)), clean);
    }
    const std::u16string written = Serialise(Document());
    ASSERT_FALSE(written.empty());
    // Parsing the written text again shows that it is well-formed, which a single forbidden unit
    // would prevent.
    const StringParser reread(written);
    const xercesc::DOMElement* root = reread.DocumentGet()->getDocumentElement();
    EXPECT_EQ(Of(domHelper::ChildTextGet(root, u"cts")), clean);
    EXPECT_EQ(Text(root->getAttribute(u"added")), clean);
}

TEST_F(DomHelper, NodeValueSanitizeCopiesOnlyWhenNeeded) {
    xercesc::DOMElement* first = domHelper::ChildElementGet(Root(), u"first");
    xercesc::DOMNode* text = first->getLastChild();
    const XMLCh* before = text->getNodeValue();
    domHelper::NodeValueSanitize(text);
    // Compares addresses, not contents: the same pointer means that a clean value was not written
    // again.
    EXPECT_EQ(text->getNodeValue(), before);
    const char16_t raw[] = {u'x', 0x001F, 0xFFFF, 0};
    // Sets the value directly on the node, past the sanitising helpers, so the forbidden units
    // really are in the tree.
    text->setNodeValue(raw);
    domHelper::NodeValueSanitize(text);
    EXPECT_EQ(Text(text->getNodeValue()), u"x__");
    domHelper::NodeValueSanitize(nullptr);
}

TEST(DomHelperPath, PathToUriIsOnePass) {
    // A blank becomes %20, a backslash a slash and a percent sign %25. A second pass would escape
    // the new percent signs too and give "a%2520b".
    EXPECT_EQ(Of(domHelper::PathToUri(oq::rgo::String(u"a b\\c%d"))), u"a%20b/c%25d");
    // The input is a path and not a URI, so "%20" is literal text and its percent sign is escaped.
    EXPECT_EQ(Of(domHelper::PathToUri(oq::rgo::String(u"%20"))), u"%2520");
    EXPECT_EQ(Of(domHelper::PathToUri(oq::rgo::String(u""))), u"");
    EXPECT_EQ(Of(domHelper::PathToUri(oq::rgo::String(u"C:\\x y\\"))), u"C:/x%20y/");
}

// A SAX1 attribute list as a document handler receives it: names and values by index.
class AttributeListFixture : public xercesc::AttributeList {
  public:
    AttributeListFixture(std::vector<std::pair<std::u16string, std::u16string>> items)
        : items(std::move(items)) {}
    const xercesc::AttributeList& List() const { return *this; }

    XMLSize_t getLength() const override { return items.size(); }
    // The index must be below getLength, as it is not checked, and the pointer is valid only as
    // long as this object keeps its items.
    const XMLCh* getName(const XMLSize_t index) const override {
        return items[index].first.c_str();
    }
    const XMLCh* getType(const XMLSize_t) const override { return u"CDATA"; }
    const XMLCh* getValue(const XMLSize_t index) const override {
        return items[index].second.c_str();
    }
    // The lookups by name find nothing, so code that uses this list has to go by index.
    const XMLCh* getType(const XMLCh* const) const override { return nullptr; }
    const XMLCh* getValue(const XMLCh* const) const override { return nullptr; }
    const XMLCh* getValue(const char* const) const override { return nullptr; }

  private:
    std::vector<std::pair<std::u16string, std::u16string>> items;
};

TEST_F(DomHelper, AttributeListsCopyInOrderAndDropPrefixes) {
    // One name with a prefix that is declared nowhere and one without; the second value also
    // carries a forbidden unit, to show that copied values are sanitised.
    const AttributeListFixture attributes({{u"p:a", u"1"}, {u"b", u"2\u0001"}});
    xercesc::DOMElement* plain =
        domHelper::ElementAppendNSWithAttributes(Root(), u"", u"e1", attributes.List());
    EXPECT_EQ(Text(plain->getAttribute(u"a")), u"1");
    EXPECT_EQ(plain->getAttributeNode(u"a")->getNamespaceURI(), nullptr);
    EXPECT_EQ(Text(plain->getAttribute(u"b")), u"2_");

    xercesc::DOMElement* spaced =
        domHelper::ElementAppendNSWithAttributes(Root(), u"urn:n", u"e2", attributes.List());
    // The prefix is dropped and the attribute placed in the namespace of the element. The one
    // without a prefix stays outside any namespace, as XML defines it.
    EXPECT_EQ(Text(spaced->getAttributeNS(u"urn:n", u"a")), u"1");
    EXPECT_EQ(spaced->getAttributeNode(u"b")->getNamespaceURI(), nullptr);

    xercesc::DOMElement* copied =
        domHelper::ElementAppendWithAttributes(Root(), u"e3", attributes.List());
    // The variant without a namespace argument keeps the name as written, prefix included.
    EXPECT_EQ(Text(copied->getAttribute(u"p:a")), u"1");
    EXPECT_EQ(copied->getAttributes()->getLength(), 2u);
}

}  // namespace
