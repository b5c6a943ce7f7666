/*
 * Searches DOM trees without following descendants: lookups look at direct children, siblings or
 * attributes of the given node. Element searches walk with FirstChildElementGet and
 * NextSiblingElement, which skip text, comments and other node types, and text reading rests on
 * TextChildGet. A missing node, child or attribute is passed along as null, so the calls can be
 * nested without checks in between. ChildElementGetOrCreate is the one function here that may
 * change the tree.
 */
#include <xercesc/util/XMLString.hpp>

#include "host/dom_helper.h"

namespace {

using xercesc::DOMNode;

bool IsElement(const DOMNode* node) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE;
}

// Whether `nodeName` is prefix + ":" + name, unit by unit (a null prefix or name counts as "").
bool QualifiedNameIs(const XMLCh* nodeName, const XMLCh* prefix, const XMLCh* name) {
    if (prefix != nullptr) {
        for (; *prefix != 0; ++prefix, ++nodeName) {
            // A node name shorter than the prefix stops here as well, since its terminating zero
            // differs from the prefix unit, so the walk stays inside the string.
            if (*nodeName != *prefix) {
                return false;
            }
        }
    }
    // An empty prefix still demands the colon, so plain "b" does not match. With prefix "a" and
    // name "b", "a:b" passes, while "ab:b" fails here on its second unit.
    if (*nodeName++ != u':') {
        return false;
    }
    return xercesc::XMLString::equals(nodeName, name != nullptr ? name : u"");
}

const XMLCh* NamedItemValue(const xercesc::DOMNamedNodeMap* attributes, const XMLCh* name) {
    if (attributes == nullptr) {
        return nullptr;
    }
    const DOMNode* item = attributes->getNamedItem(name);
    return item != nullptr ? item->getNodeValue() : nullptr;
}

}  // namespace

xercesc::DOMElement* domHelper::ElementCast(DOMNode* node) {
    return node != nullptr && IsElement(node) ? static_cast<DOMElement*>(node) : nullptr;
}

xercesc::DOMElement* domHelper::FirstChildElementGet(const DOMNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    DOMNode* child = node->getFirstChild();
    // In indented XML the first child is often whitespace text, in which case the search moves on
    // to the siblings. A null child goes through ElementCast, which returns null.
    return child == nullptr || IsElement(child) ? ElementCast(child) : NextSiblingElement(child);
}

xercesc::DOMElement* domHelper::DocumentFirstChildElementGet(const DOMDocument* document) {
    return FirstChildElementGet(document);
}

xercesc::DOMElement* domHelper::NextSiblingElement(const DOMNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    for (DOMNode* sibling = node->getNextSibling(); sibling != nullptr;
         sibling = sibling->getNextSibling()) {
        if (IsElement(sibling)) {
            return static_cast<DOMElement*>(sibling);
        }
    }
    return nullptr;
}

xercesc::DOMElement* domHelper::ChildElementGet(const DOMNode* node, const XMLCh* name) {
    for (DOMElement* child = FirstChildElementGet(node); child != nullptr;
         child = NextSiblingElement(child)) {
        // getNodeName includes the prefix, so "item" does not find an element written as "p:item";
        // ChildElementGetQualified takes the two parts separately.
        if (xercesc::XMLString::equals(child->getNodeName(), name)) {
            return child;
        }
    }
    return nullptr;
}

xercesc::DOMElement* domHelper::ChildElementGetQualified(const DOMNode* node, const XMLCh* prefix,
                                                         const XMLCh* name) {
    for (DOMElement* child = FirstChildElementGet(node); child != nullptr;
         child = NextSiblingElement(child)) {
        if (QualifiedNameIs(child->getNodeName(), prefix, name)) {
            return child;
        }
    }
    return nullptr;
}

xercesc::DOMElement* domHelper::ChildElementGetOrCreate(DOMNode* node, const XMLCh* name) {
    DOMElement* child = ChildElementGet(node, name);
    // Creation is limited to element parents. A Document can have its existing root found by name,
    // but a missing one gives null instead of being created.
    if (child != nullptr || node == nullptr || !IsElement(node)) {
        return child;
    }
    return ChildElementAppend(node, name);
}

std::uint32_t domHelper::ChildElementCount(const DOMNode* node) {
    std::uint32_t count = 0;
    for (const DOMElement* child = FirstChildElementGet(node); child != nullptr;
         child = NextSiblingElement(child)) {
        ++count;
    }
    return count;
}

// Only the first direct text node counts: <a>x<b/>y</a> gives "x". CDATA sections have a node type
// of their own and are passed over. TextSet uses the same search, so it writes the node that
// TextGet reads.
xercesc::DOMText* domHelper::TextChildGet(const DOMNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    for (DOMNode* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE) {
            return static_cast<DOMText*>(child);
        }
    }
    return nullptr;
}

// The pointer refers to text held by the node and must not be used after that node is changed or
// released. Null means that there is no text child.
const XMLCh* domHelper::TextValueGet(const DOMNode* node) {
    const DOMText* text = TextChildGet(node);
    return text != nullptr ? text->getNodeValue() : nullptr;
}

oq::rgo::String domHelper::TextGet(const DOMNode* node) {
    return String(TextValueGet(node));
}

oq::rgo::String domHelper::ChildTextGet(const DOMNode* node, const XMLCh* name) {
    return TextGet(ChildElementGet(node, name));
}

bool domHelper::AttributeHas(const DOMNode* element, const XMLCh* name) {
    // getAttributes is null for nodes other than elements. An attribute with an empty value still
    // counts as present.
    return element != nullptr && element->getAttributes() != nullptr &&
           element->getAttributes()->getNamedItem(name) != nullptr;
}

// Null tells a missing attribute from an empty one, which returns a pointer to an empty text.
const XMLCh* domHelper::AttributeValueGet(const DOMNode* element, const XMLCh* name) {
    return element != nullptr ? NamedItemValue(element->getAttributes(), name) : nullptr;
}

oq::rgo::String domHelper::AttributeValueGetString(const DOMNode* element, const XMLCh* name) {
    return String(AttributeValueGet(element, name));
}

oq::rgo::String domHelper::AttributeValueGetString(const DOMNode* element, const String& name) {
    return AttributeValueGetString(element, name.CStr());
}

oq::rgo::String domHelper::NamedItemValueGet(const xercesc::DOMNamedNodeMap* attributes,
                                             const XMLCh* name) {
    return String(NamedItemValue(attributes, name));
}
