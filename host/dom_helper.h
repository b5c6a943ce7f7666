// Static operations over DOM nodes: child lookups, element creation with and without a
// namespace, attributes, texts, SAX attribute lists and the path-to-URI text. Names are compared
// exactly with the DOM node name (the qualified name as written, prefix included).
//
// Every value stored in a text node or an attribute is sanitised first: a unit that XML 1.0
// forbids becomes '_' (see xml_text_sanitize.h), so that the document always serialises. Names
// are stored as given; an invalid name raises the DOM's DOMException, which passes through.
// Creation steps that yield null (no owner document) end an operation with a null result.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/sax/AttributeList.hpp>

#include "foundation/string_base.h"

class domHelper {
  public:
    using DOMNode = xercesc::DOMNode;
    using DOMElement = xercesc::DOMElement;
    using DOMDocument = xercesc::DOMDocument;
    using DOMAttr = xercesc::DOMAttr;
    using DOMText = xercesc::DOMText;
    using String = oq::rgo::String;

    virtual ~domHelper() = default;

    // Lookups; a null node gives null (or an empty result).
    static DOMElement* FirstChildElementGet(const DOMNode* node);
    static DOMElement* DocumentFirstChildElementGet(const DOMDocument* document);
    static DOMElement* NextSiblingElement(const DOMNode* node);
    static DOMElement* ElementCast(DOMNode* node);
    static DOMElement* ChildElementGet(const DOMNode* node, const XMLCh* name);
    // The child named prefix + ":" + name; namespace URIs play no part.
    static DOMElement* ChildElementGetQualified(const DOMNode* node, const XMLCh* prefix,
                                                const XMLCh* name);
    // ChildElementGet, else a new child when the node is an element; null for other nodes.
    static DOMElement* ChildElementGetOrCreate(DOMNode* node, const XMLCh* name);
    static std::uint32_t ChildElementCount(const DOMNode* node);
    // Only the first direct child of text type counts (no CDATA, no text after a comment).
    static DOMText* TextChildGet(const DOMNode* node);
    static const XMLCh* TextValueGet(const DOMNode* node);
    static String TextGet(const DOMNode* node);
    static String ChildTextGet(const DOMNode* node, const XMLCh* name);
    static bool AttributeHas(const DOMNode* element, const XMLCh* name);
    // Null when the node has no attribute map or no such attribute.
    static const XMLCh* AttributeValueGet(const DOMNode* element, const XMLCh* name);
    static String AttributeValueGetString(const DOMNode* element, const XMLCh* name);
    static String AttributeValueGetString(const DOMNode* element, const String& name);
    static String NamedItemValueGet(const xercesc::DOMNamedNodeMap* attributes, const XMLCh* name);

    // Elements. The NS forms create with the namespace when it is not empty, else without.
    static DOMElement* ChildElementAppend(DOMNode* element, const XMLCh* name);
    static DOMElement* ChildElementAppendNS(DOMNode* element, const XMLCh* nameSpace,
                                            const XMLCh* name);
    static DOMElement* DocumentElementAppend(DOMDocument* document, const XMLCh* name);
    static DOMElement* DocumentElementAppendNS(DOMDocument* document, const XMLCh* nameSpace,
                                               const XMLCh* name);
    // An element or a document parent; null and no change for any other node.
    static DOMElement* ElementAppend(DOMNode* parent, const XMLCh* name);
    static DOMElement* ElementAppendNS(DOMNode* parent, const XMLCh* nameSpace, const XMLCh* name);
    // Before `before`; a null `before` appends.
    static DOMElement* ElementInsertBefore(DOMNode* parent, DOMNode* before, const XMLCh* name);

    // Texts.
    static DOMElement* TextElementAppend(DOMNode* parent, const XMLCh* name, const XMLCh* text);
    static DOMElement* TextElementAppendNS(DOMNode* parent, const XMLCh* nameSpace,
                                           const XMLCh* name, const XMLCh* text);
    static DOMElement* ChildTextElementAppend(DOMNode* parent, const XMLCh* name,
                                              const XMLCh* text);
    // The first child element `name` gets the text (see TextSet); a missing one is appended.
    static void ChildTextSet(DOMNode* node, const XMLCh* name, const XMLCh* text);
    // The first direct text child gets the value; without one a text node is appended.
    static void TextSet(DOMNode* node, const XMLCh* text);
    static void TextSetSanitized(DOMNode* node, const XMLCh* text);
    static DOMText* TextNodeAppend(DOMNode* node, const XMLCh* text);
    static void NodeValueSanitize(DOMNode* node);

    // Attributes and nodes. AttributeAdd makes a new attribute node, replacing (and releasing)
    // one of the same name; AttributeSet reuses an existing one (prefer it in loops).
    static DOMAttr* AttributeAdd(DOMElement* element, const XMLCh* name, const XMLCh* value);
    static DOMAttr* AttributeSet(DOMElement* element, const XMLCh* name, const XMLCh* value);
    static DOMAttr* AttributeSetNS(DOMElement* element, const XMLCh* nameSpace, const XMLCh* name,
                                   const XMLCh* value);
    static void AttributeRemove(DOMElement* element, const XMLCh* name);
    // Detached from its parent, if any, and released.
    static void NodeRemove(DOMNode* node);
    static void AttributesCopy(const DOMElement* source, DOMElement* target);
    static void ChildrenImport(const DOMNode* source, DOMNode* target);

    // SAX (version 1) attribute lists, in list order.
    static void AttributeListCopy(DOMElement* element, const xercesc::AttributeList& attributes);
    // A prefixed name loses its prefix; with a non-empty namespace the attribute is made in it.
    static void AttributeListCopyNS(DOMElement* element, const XMLCh* nameSpace,
                                    const xercesc::AttributeList& attributes);
    static DOMElement* ElementAppendWithAttributes(DOMNode* parent, const XMLCh* name,
                                                   const xercesc::AttributeList& attributes);
    static DOMElement* ElementAppendNSWithAttributes(DOMNode* parent, const XMLCh* nameSpace,
                                                     const XMLCh* name,
                                                     const xercesc::AttributeList& attributes);

    // One pass: " " becomes "%20", "\" becomes "/", "%" becomes "%25"; no scheme is added.
    static String PathToUri(const String& path);
};
