/*
 * Builds and edits Xerces DOM trees: elements, text nodes and attributes are made by the owning
 * document, attached, and returned to the caller as pointers the document still owns. The
 * element-appending functions narrow down to ElementCreateAppend, and new attributes go through
 * AttributeSetNS to AttributeAttach. Text and attribute values given to these functions pass
 * through XmlTextSanitize before they are stored, while ChildrenImport copies nodes as they stand.
 * Nodes that are replaced or removed are detached first and released afterwards, so pointers to
 * them end there.
 */
#include <xercesc/util/XMLString.hpp>

#include "host/dom_helper.h"
#include "host/qualified_name.h"
#include "host/xml_text_sanitize.h"

namespace {

using xercesc::DOMNode;

bool IsEmpty(const XMLCh* text) {
    return text == nullptr || *text == 0;
}

// A new element of `document`, in `nameSpace` unless that is empty, appended to `parent`; null
// without a document.
xercesc::DOMElement* ElementCreateAppend(xercesc::DOMDocument* document, DOMNode* parent,
                                         const XMLCh* nameSpace, const XMLCh* name) {
    if (document == nullptr) {
        return nullptr;
    }
    // createElement makes a node without namespace or local name, so an empty namespace is kept
    // apart from a real one instead of being passed to createElementNS.
    xercesc::DOMElement* element = IsEmpty(nameSpace) ? document->createElement(name)
                                                      : document->createElementNS(nameSpace, name);
    parent->appendChild(element);
    return element;
}

// Attaches `attribute`, releasing the one it replaces, which nothing references any more.
xercesc::DOMAttr* AttributeAttach(xercesc::DOMElement* element, xercesc::DOMAttr* attribute,
                                  bool withNamespace) {
    xercesc::DOMAttr* replaced = withNamespace ? element->setAttributeNodeNS(attribute)
                                               : element->setAttributeNode(attribute);
    // DOM returns the attribute that was displaced, or null when the name was new. It is detached
    // by now, which release() requires of a node that had an owner.
    if (replaced != nullptr) {
        replaced->release();
    }
    return attribute;
}

}  // namespace

xercesc::DOMElement* domHelper::ChildElementAppend(DOMNode* element, const XMLCh* name) {
    return ChildElementAppendNS(element, nullptr, name);
}

xercesc::DOMElement* domHelper::ChildElementAppendNS(DOMNode* element, const XMLCh* nameSpace,
                                                     const XMLCh* name) {
    // A Document node has no owner document, so passing one here gives null and appends nothing.
    // ElementAppendNS chooses by node type for that reason.
    return ElementCreateAppend(element != nullptr ? element->getOwnerDocument() : nullptr, element,
                               nameSpace, name);
}

xercesc::DOMElement* domHelper::DocumentElementAppend(DOMDocument* document, const XMLCh* name) {
    return DocumentElementAppendNS(document, nullptr, name);
}

xercesc::DOMElement* domHelper::DocumentElementAppendNS(DOMDocument* document,
                                                        const XMLCh* nameSpace, const XMLCh* name) {
    // The document is both the maker and the parent. DOM allows a single root element, so
    // appendChild throws a DOMException when the document already has one.
    return ElementCreateAppend(document, document, nameSpace, name);
}

xercesc::DOMElement* domHelper::ElementAppend(DOMNode* parent, const XMLCh* name) {
    return ElementAppendNS(parent, nullptr, name);
}

xercesc::DOMElement* domHelper::ElementAppendNS(DOMNode* parent, const XMLCh* nameSpace,
                                                const XMLCh* name) {
    if (parent == nullptr) {
        return nullptr;
    }
    // Text, comment, attribute and fragment nodes, among others, fall to the default: the result
    // is null and the tree stays as it was.
    switch (parent->getNodeType()) {
        case DOMNode::ELEMENT_NODE:
            return ChildElementAppendNS(parent, nameSpace, name);
        case DOMNode::DOCUMENT_NODE:
            return DocumentElementAppendNS(static_cast<DOMDocument*>(parent), nameSpace, name);
        default:
            return nullptr;
    }
}

xercesc::DOMElement* domHelper::ElementInsertBefore(DOMNode* parent, DOMNode* before,
                                                    const XMLCh* name) {
    // A Document as parent also ends in null, since its owner document is null.
    DOMDocument* document = parent != nullptr ? parent->getOwnerDocument() : nullptr;
    if (document == nullptr) {
        return nullptr;
    }
    DOMElement* child = document->createElement(name);
    // A null `before` appends at the end. A `before` that is not a child of `parent` makes Xerces
    // throw a DOMException.
    parent->insertBefore(child, before);
    return child;
}

xercesc::DOMElement* domHelper::TextElementAppend(DOMNode* parent, const XMLCh* name,
                                                  const XMLCh* text) {
    return TextElementAppendNS(parent, nullptr, name, text);
}

xercesc::DOMElement* domHelper::TextElementAppendNS(DOMNode* parent, const XMLCh* nameSpace,
                                                    const XMLCh* name, const XMLCh* text) {
    // The element is already in the tree when its text is added, and it is the element, not the
    // text node, that callers get back.
    DOMElement* element = ElementAppendNS(parent, nameSpace, name);
    if (element != nullptr) {
        TextNodeAppend(element, text);
    }
    return element;
}

xercesc::DOMElement* domHelper::ChildTextElementAppend(DOMNode* parent, const XMLCh* name,
                                                       const XMLCh* text) {
    return TextElementAppendNS(parent, nullptr, name, text);
}

// Only the first child element of that name is changed; later ones with the same name keep their
// text. A null node has no effect, because both the lookup and the append give null.
void domHelper::ChildTextSet(DOMNode* node, const XMLCh* name, const XMLCh* text) {
    DOMElement* child = ChildElementGet(node, name);
    if (child != nullptr) {
        TextSet(child, text);
    } else {
        ChildTextElementAppend(node, name, text);
    }
}

// Replaces the value of the first text child and leaves other children alone: setting "z" on
// <a>x<b/>y</a> gives <a>z<b/>y</a>. Without a text child a new one goes after the existing
// children.
void domHelper::TextSet(DOMNode* node, const XMLCh* text) {
    DOMText* child = TextChildGet(node);
    if (child == nullptr) {
        TextNodeAppend(node, text);
        return;
    }
    // Declared before the call so that it outlives the pointer returned by XmlTextSanitize, which
    // is used by setNodeValue.
    String storage;
    child->setNodeValue(oq::xml::XmlTextSanitize(text, storage));
}

void domHelper::TextSetSanitized(DOMNode* node, const XMLCh* text) {
    TextSet(node, text);
}

xercesc::DOMText* domHelper::TextNodeAppend(DOMNode* node, const XMLCh* text) {
    DOMDocument* document = node != nullptr ? node->getOwnerDocument() : nullptr;
    if (document == nullptr) {
        return nullptr;
    }
    String storage;
    DOMText* child = document->createTextNode(oq::xml::XmlTextSanitize(text, storage));
    node->appendChild(child);
    return child;
}

void domHelper::NodeValueSanitize(DOMNode* node) {
    const XMLCh* value = node != nullptr ? node->getNodeValue() : nullptr;
    String storage;
    const XMLCh* sanitised = oq::xml::XmlTextSanitize(value, storage);
    // Compares addresses, not text: getting the input pointer back means that nothing had to
    // change, and the node is not written. The null test comes first because `node` itself may be
    // null here; elements, whose node value is null, are skipped too.
    if (value != nullptr && sanitised != value) {
        node->setNodeValue(sanitised);
    }
}

// Makes a new attribute node even when the name exists, and the old node is released. A DOMAttr
// pointer obtained earlier is then dangling; AttributeSet keeps the existing node instead.
xercesc::DOMAttr* domHelper::AttributeAdd(DOMElement* element, const XMLCh* name,
                                          const XMLCh* value) {
    return AttributeSetNS(element, nullptr, name, value);
}

xercesc::DOMAttr* domHelper::AttributeSet(DOMElement* element, const XMLCh* name,
                                          const XMLCh* value) {
    DOMAttr* attribute = element != nullptr ? element->getAttributeNode(name) : nullptr;
    // A null element also arrives here and comes back as null from AttributeSetNS.
    if (attribute == nullptr) {
        return AttributeAdd(element, name, value);
    }
    String storage;
    attribute->setValue(oq::xml::XmlTextSanitize(value, storage));
    return attribute;
}

xercesc::DOMAttr* domHelper::AttributeSetNS(DOMElement* element, const XMLCh* nameSpace,
                                            const XMLCh* name, const XMLCh* value) {
    DOMDocument* document = element != nullptr ? element->getOwnerDocument() : nullptr;
    if (document == nullptr) {
        return nullptr;
    }
    // The flag picks both the way of creating and the way of attaching. With a namespace an
    // existing attribute is matched by namespace and local name, so "b:x" replaces "a:x" of the
    // same namespace; without one it is matched by its whole name.
    const bool withNamespace = !IsEmpty(nameSpace);
    DOMAttr* attribute = withNamespace ? document->createAttributeNS(nameSpace, name)
                                       : document->createAttribute(name);
    String storage;
    attribute->setValue(oq::xml::XmlTextSanitize(value, storage));
    return AttributeAttach(element, attribute, withNamespace);
}

void domHelper::AttributeRemove(DOMElement* element, const XMLCh* name) {
    DOMAttr* attribute = element != nullptr ? element->getAttributeNode(name) : nullptr;
    if (attribute != nullptr) {
        // removeAttributeNode hands back the detached node, which must be released only after
        // that.
        element->removeAttributeNode(attribute)->release();
    }
}

void domHelper::NodeRemove(DOMNode* node) {
    if (node == nullptr) {
        return;
    }
    // Xerces refuses to release a node that still has an owner, so it leaves its parent first.
    // Release takes the descendants along, and pointers into the subtree become invalid.
    if (DOMNode* parent = node->getParentNode()) {
        parent->removeChild(node);
    }
    node->release();
}

// Both elements must be non-null. Attributes of the target with other names stay, and those with
// the same name get the source's value.
void domHelper::AttributesCopy(const DOMElement* source, DOMElement* target) {
    const xercesc::DOMNamedNodeMap* attributes = source->getAttributes();
    for (XMLSize_t index = 0; index < attributes->getLength(); ++index) {
        const DOMNode* attribute = attributes->item(index);
        String storage;
        const XMLCh* value = oq::xml::XmlTextSanitize(attribute->getNodeValue(), storage);
        // An attribute made without namespace support has a null prefix even if its name contains
        // a colon, so it is copied by its whole name.
        if (IsEmpty(attribute->getPrefix())) {
            target->setAttribute(attribute->getNodeName(), value);
        } else {
            target->setAttributeNS(attribute->getNamespaceURI(), attribute->getNodeName(), value);
        }
    }
}

// The target must lie inside a document and not be the Document itself, whose owner document is
// null.
void domHelper::ChildrenImport(const DOMNode* source, DOMNode* target) {
    DOMDocument* document = target->getOwnerDocument();
    for (const DOMNode* child = source->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        // A node may only be appended within its own document, so a deep copy made by the target's
        // document is appended and the source keeps its children.
        target->appendChild(document->importNode(child, true));
    }
}

// Names are taken whole, prefix included, and no namespace is recorded, unlike
// AttributeListCopyNS.
void domHelper::AttributeListCopy(DOMElement* element, const xercesc::AttributeList& attributes) {
    for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
        AttributeAdd(element, attributes.getName(index), attributes.getValue(index));
    }
}

void domHelper::AttributeListCopyNS(DOMElement* element, const XMLCh* nameSpace,
                                    const xercesc::AttributeList& attributes) {
    // AttributeSetNS would turn down each attribute anyway; leaving early avoids splitting the
    // names for nothing.
    if (element == nullptr || element->getOwnerDocument() == nullptr) {
        return;
    }
    for (XMLSize_t index = 0; index < attributes.getLength(); ++index) {
        const QualifiedName name(attributes.getName(index));
        const String local = name.LocalGet();
        // `nameSpace` applies only to names that carry a prefix, whatever that prefix is, and the
        // stored name is the local part alone. Unprefixed attributes get no namespace, as XML
        // namespaces prescribe.
        AttributeSetNS(element, name.PrefixHas() ? nameSpace : nullptr, local.CStr(),
                       attributes.getValue(index));
    }
}

xercesc::DOMElement* domHelper::ElementAppendWithAttributes(
    DOMNode* parent, const XMLCh* name, const xercesc::AttributeList& attributes) {
    DOMElement* element = ElementAppend(parent, name);
    // A null element means the parent could not take a child, and the attribute list is then not
    // read.
    if (element != nullptr) {
        AttributeListCopy(element, attributes);
    }
    return element;
}

xercesc::DOMElement* domHelper::ElementAppendNSWithAttributes(
    DOMNode* parent, const XMLCh* nameSpace, const XMLCh* name,
    const xercesc::AttributeList& attributes) {
    DOMElement* element = ElementAppendNS(parent, nameSpace, name);
    if (element != nullptr) {
        // The one namespace serves both the element and its prefixed attributes.
        AttributeListCopyNS(element, nameSpace, attributes);
    }
    return element;
}
