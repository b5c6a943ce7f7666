// New DOM documents for the writer tests, released when their holder ends.
#pragma once

#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>

namespace oq::xml::testing {

struct DocumentRelease {
    void operator()(xercesc::DOMDocument* document) const { document->release(); }
};
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentRelease>;

// A document with the empty root element `root`.
inline DocumentPtr NewDocument() {
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    return DocumentPtr(implementation->createDocument(nullptr, u"root", nullptr));
}

// Appends an element to the root, with a text when one is given.
inline xercesc::DOMElement* Child(xercesc::DOMDocument* document, const char16_t* name,
                                  const char16_t* text) {
    xercesc::DOMElement* element = document->createElement(name);
    if (text != nullptr) element->appendChild(document->createTextNode(text));
    document->getDocumentElement()->appendChild(element);
    return element;
}

}  // namespace oq::xml::testing
