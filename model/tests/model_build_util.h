// Fixtures of the builder and writer tests: a temporary folder with a model directory, a
// test-host root per build, resolvers on it, a captured log, headers made and saved as the header
// document makes them, and DOM comparisons.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "host/dom_save.h"
#include "host/error_handler.h"
#include "host/interfaces/namespace_base.h"
#include "host/log.h"
#include "host/tests/xerces_fixture.h"
#include "model/model_reader.h"
#include "model/tests/model_test_util.h"
#include "model/uri_resolver.h"
#include "platform/debug_output.h"
#include "platform/path_style.h"
#include "platform/testing/temp_dir.h"
#include "testhost/root_model.h"
#include "testhost/testing/model_dump.h"
#include "testhost/testing/stored_host.h"

namespace model_build {

using model_test::Narrow;
using model_test::Std;
using oq::rgo::String;

// The text must be zero-terminated and not null, since a std::u16string is built from it.
inline std::string N(const char16_t* text) {
    return Narrow(std::u16string(text));
}

// Turns each char into one UTF-16 unit, so it suits ASCII text only: a multi-byte UTF-8 character
// would become several wrong units.
inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The virtual URI of a test model "DataModels/Test/<rest>" and its file in the model directory.
inline std::string TestUri(const std::string& rest) {
    return N(DataCache::kNamespaceBase) + "DataModels/Test/" + rest;
}
// The file name repeats the path with underscores. For rest "Part/1_0" the stem "Test/Part/1_0"
// becomes "Test_Part_1_0", and the result is "models/DataModels/Test/Part/1_0/Test_Part_1_0.xml",
// the place where the resolver looks for the model of TestUri("Part/1_0").
inline std::string TestFile(const std::string& rest) {
    std::string stem = "Test/" + rest;
    for (char& c : stem)
        if (c == '/') c = '_';
    return "models/DataModels/Test/" + rest + "/" + stem + ".xml";
}

// A resolver is given back through Release, so the default deleter of unique_ptr would be wrong
// for it.
struct ResolverRelease {
    void operator()(QRV::UriResolver* resolver) const { resolver->Release(); }
};
using ResolverPtr = std::unique_ptr<QRV::UriResolver, ResolverRelease>;

// Xerces frees a document with release(). The nodes belong to the document, so element pointers
// taken from it end with it.
struct DocumentRelease {
    void operator()(xercesc::DOMDocument* document) const { document->release(); }
};
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentRelease>;

// A new header document: `kor:qrv` with an empty `kor:model`.
inline DocumentPtr HeaderNew() {
    // The implementation belongs to the Xerces registry and is not freed here. Xerces must be
    // initialised before this call.
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    DocumentPtr document(
        implementation->createDocument(DataCache::kSchemaNamespace, u"kor:qrv", nullptr));
    xercesc::DOMElement* model =
        document->createElementNS(DataCache::kSchemaNamespace, u"kor:model");
    // Appended as the first child of the root element, where ModelElement expects it.
    document->getDocumentElement()->appendChild(model);
    return document;
}

// Fits documents from HeaderNew. The cast is unchecked, so the root's first child has to be an
// element: in a document parsed from indented text it could be whitespace instead.
inline xercesc::DOMElement* ModelElement(xercesc::DOMDocument* document) {
    return static_cast<xercesc::DOMElement*>(document->getDocumentElement()->getFirstChild());
}

// One folder, log and error handler shared by several builds, while each build takes a fresh root
// from Root and a fresh resolver. A round trip writes or reads a first model, saves it with
// WriteHeader and reads that file into another root for comparison.
class Files {
  public:
    Files() {
        std::filesystem::create_directories(temp.Path() / "models");
        oq::platform::DebugOutputCaptureSet(&logLines);
        // Restricts the log to the debugger channel, the one that is captured, so what it reports
        // ends up in logLines.
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
    }
    ~Files() { oq::platform::DebugOutputCaptureSet(nullptr); }
    // Not copyable, because the capture and `errors` hold addresses of members, which a copy would
    // still aim at the first object.
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    std::u16string ModelDirectory() const {
        return temp.Wide("models") + oq::platform::kNativeSeparator;
    }
    // A root whose model directory is the folder's.
    std::unique_ptr<testhost::RootModel> Root() const {
        auto root = std::make_unique<testhost::RootModel>();
        (*root)->ModelDirectorySet(ModelDirectory().c_str());
        return root;
    }
    // `targets` holds model URIs onto which an include of another version is mapped: with
    // .../T/1_2 as target, an include of .../T/1_5 reads the file of 1_2. Left empty, includes
    // keep their own version.
    ResolverPtr Resolver(testhost::Model& model, const std::u16string& targets = u"") const {
        return ResolverPtr(QRV::UriResolverCreate(
            &model, String((temp.Wide() + oq::platform::kNativeSeparator).c_str()),
            String(targets.c_str()), false));
    }

    void Write(const std::string& relative, const std::string& content) const {
        // Tests write paths with '/', which becomes the platform's separator here.
        const auto path = temp.Path() / std::filesystem::path(relative).make_preferred();
        std::filesystem::create_directories(path.parent_path());
        // Replaces an existing file of that name. The unnamed stream closes at the end of the
        // statement, so the content can be read at once, and binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << content;
    }
    // A model file: the element `model` around `body`.
    void Model(const std::string& relative, const std::string& body) const {
        // `body` goes in without escaping, so a test can also pass broken markup. Its elements may
        // use the prefix kor, which is bound here.
        Write(relative, "<?xml version=\"1.0\"?>\n<kor:model xmlns:kor=\"" +
                            N(DataCache::kSchemaNamespace) + "\">" + body + "</kor:model>\n");
    }
    // A header: `qrv` with the model section `body`.
    void Header(const std::string& relative, const std::string& body,
                const std::string& after = "") const {
        // `after` lands behind the model section but inside qrv, for tests that need further
        // header content there.
        Write(relative, "<?xml version=\"1.0\"?>\n<kor:qrv xmlns:kor=\"" +
                            N(DataCache::kSchemaNamespace) + "\"><kor:model>" + body +
                            "</kor:model>" + after + "</kor:qrv>\n");
    }
    std::u16string Path(const std::string& relative) const { return temp.Wide(relative); }

    // ModelRead of the file into the root.
    void Read(testhost::Model& root, const std::string& relative, bool validate = false,
              String* schema = nullptr) {
        ResolverPtr resolver = Resolver(root);
        String path;
        QRV::ModelRead(&log, resolver.get(), &errors, String(Path(relative).c_str()), &root,
                       validate, path);
        // Reached only when ModelRead returns normally; after an exception the caller's string
        // keeps its old value.
        if (schema != nullptr) *schema = path;
    }

    // ModelWrite of the model into a new header, saved pretty-printed at `relative`.
    DocumentPtr WriteHeader(testhost::Model& model, const std::string& relative) {
        DocumentPtr document = HeaderNew();
        {
            // The block releases the resolver once the model is written, before the document is
            // saved.
            ResolverPtr resolver = Resolver(model);
            QRV::ModelWrite(&log, resolver.get(), &errors, ModelElement(document.get()), &model);
        }
        Save(document.get(), relative);
        // Handed back so that a test can compare the document in memory with what is read from the
        // saved file.
        return document;
    }
    void Save(xercesc::DOMDocument* document, const std::string& relative) {
        bool readOnly = false;
        oq::xml::dom::Save save(String(Path(relative).c_str()), false, false, false, readOnly);
        save.Write(document, true, nullptr, &errors);
    }

    // log is declared before errors, which takes its address.
    oq::testing::TempDir temp;
    std::u16string logLines;
    DataCache::Logging::ILogImp log{String(), 0};
    QRV::ErrorHandler errors{&log};
};

// Empty when the two trees are equal (names, attributes in any order, texts, children in order),
// else where they first differ.
inline std::string DomDiff(const xercesc::DOMNode* a, const xercesc::DOMNode* b,
                           const std::string& at = "") {
    // Two nulls count as equal. The case of one null also stops the loop over the children below
    // when one side has fewer of them.
    if (a == nullptr || b == nullptr) return a == b ? "" : at + ": one node missing";
    const std::string here = at + "/" + Narrow(a->getNodeName());
    // isEqualNode compares the whole subtree and decides alone whether the trees are equal; what
    // follows merely finds a place to report.
    if (a->isEqualNode(b)) return "";
    if (a->getNodeType() != b->getNodeType() ||
        std::u16string(a->getNodeName()) != b->getNodeName())
        return here + ": node " + Narrow(b->getNodeName()) + " in its place";
    if (a->getNodeType() == xercesc::DOMNode::TEXT_NODE)
        return here + ": text \"" + Narrow(a->getNodeValue()) + "\" against \"" +
               Narrow(b->getNodeValue()) + "\"";
    const auto* ea = static_cast<const xercesc::DOMElement*>(a);
    const auto* eb = static_cast<const xercesc::DOMElement*>(b);
    std::string name;
    if (a->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
        name = "[" + Narrow(ea->getAttribute(u"name")) + "]";
        const xercesc::DOMNamedNodeMap* aa = a->getAttributes();
        const xercesc::DOMNamedNodeMap* ab = b->getAttributes();
        // getAttribute gives an empty string for a missing attribute, so a missing one shows here
        // only if its value in `a` is not empty. The comparison of counts after the loop covers an
        // empty one that `b` lacks.
        for (XMLSize_t i = 0; i < aa->getLength(); ++i) {
            const XMLCh* key = aa->item(i)->getNodeName();
            if (std::u16string(aa->item(i)->getNodeValue()) != eb->getAttribute(key))
                return here + name + ": attribute " + Narrow(key) + " \"" +
                       Narrow(aa->item(i)->getNodeValue()) + "\" against \"" +
                       Narrow(eb->getAttribute(key)) + "\"";
        }
        if (aa->getLength() != ab->getLength()) return here + name + ": attribute counts differ";
    }
    const xercesc::DOMNode* ca = a->getFirstChild();
    const xercesc::DOMNode* cb = b->getFirstChild();
    for (std::uint32_t i = 0; ca != nullptr || cb != nullptr; ++i) {
        // The path grows by name and child index: the second child of an unnamed kor:model is
        // reported as "/kor:model[]#1/kor:entity". If one list ends early, this call returns a
        // message, so the steps to the next siblings do not run on null.
        const std::string diff = DomDiff(ca, cb, here + name + "#" + std::to_string(i));
        if (!diff.empty()) return diff;
        ca = ca->getNextSibling();
        cb = cb->getNextSibling();
    }
    // Reached when the nodes differ in something not looked at above, such as the namespace URI or
    // the value of a comment.
    return here + name + ": differs";
}

// DomDiff of two model sections whose definitions may come in another order: each child of `a`
// is compared with the child of `b` of the same element and `name`.
inline std::string ModelSectionDiff(const xercesc::DOMElement* a, const xercesc::DOMElement* b) {
    // The key joins element name, `name` and `nsUri`, because includes are told apart by their URI
    // and definitions by their name. Keys must be unique within a section, since a later child
    // replaces an earlier one. The children must be elements: the casts are unchecked.
    std::map<std::u16string, const xercesc::DOMNode*> byName;
    std::size_t countB = 0;
    for (const xercesc::DOMNode* child = b->getFirstChild(); child != nullptr;
         child = child->getNextSibling(), ++countB) {
        const auto* element = static_cast<const xercesc::DOMElement*>(child);
        byName[std::u16string(child->getNodeName()) + u"|" + element->getAttribute(u"name") +
               element->getAttribute(u"nsUri")] = child;
    }
    std::size_t countA = 0;
    for (const xercesc::DOMNode* child = a->getFirstChild(); child != nullptr;
         child = child->getNextSibling(), ++countA) {
        const auto* element = static_cast<const xercesc::DOMElement*>(child);
        const auto found =
            byName.find(std::u16string(child->getNodeName()) + u"|" +
                        element->getAttribute(u"name") + element->getAttribute(u"nsUri"));
        if (found == byName.end())
            return Narrow(child->getNodeName()) + " " + Narrow(element->getAttribute(u"name")) +
                   " is missing";
        const std::string diff = DomDiff(child, found->second);
        if (!diff.empty()) return diff;
    }
    // The loop proves that each child of `a` has an equal in `b`; the counts reveal a surplus
    // child in `b`.
    return countA == countB ? "" : "child counts differ";
}

// The serialised element, for messages.
inline std::string Text(const xercesc::DOMNode* node) {
    return Narrow(oq::xml::testing::Serialise(node));
}

}  // namespace model_build
