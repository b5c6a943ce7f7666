// The SAX handler that walks a model definition (a model file, or the `model` section of a
// header) element by element, drives an IModelReader, reads included model files by nested
// progressive parses and can copy the definitions into a DOM element.
#pragma once

#include <cstdint>
#include <vector>

#include <xercesc/sax/HandlerBase.hpp>

#include "foundation/string_base.h"
#include "host/interface_holder.h"
#include "host/interfaces/model_fwd.h"
#include "model/uri_resolver.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class ErrorHandler;
class InputSource;
class SAXParser;
XERCES_CPP_NAMESPACE_END

namespace QRV {

class ErrorHandler;
class IModelReader;
class modelHandler;
class modelItem;

// Includes nested deeper than this are refused (the includes of the file read first are at
// depth 1).
inline constexpr std::uint32_t kIncludeDepthLimit = 64;

// The one progressive reading of a model: the first step; when it gives false the reading ends
// there. Otherwise one next step while the reader is active; a next step that gives false (the
// end of the document, or a fatal error the error handler recorded) stops the reader and is the
// last. A reading that the reader stopped before the end of the document is reset, so that the
// file closes at once.
void ModelParseProgressive(xercesc::SAXParser& parser, xercesc::InputSource& source,
                           IModelReader& reader);

// The file to open for the model `uri` that the resolver resolved to `resolved`: `resolved`
// itself, or, when that is a URL, the absolute local file the URL names (a "file:" URL's path).
// Throws host error 80 `Data model "<uri>" not found!` for a URL that names no absolute local
// file: no other scheme is fetched and no URL text is read relative to the current directory.
oq::rgo::String ModelLocalFileGet(const oq::rgo::String& resolved, const oq::rgo::String& uri);

// Sets `parser` up for reading a model file with `handler`: validation as the file asks, no
// namespaces and no schema; the error handler (may be null) gets the errors.
void ModelParserSetUp(xercesc::SAXParser& parser, modelHandler& handler,
                      xercesc::ErrorHandler* errorHandler);

class modelHandler : public xercesc::HandlerBase {
  public:
    // Holds a reference on the resolver. The error handler (may be null) is given to the
    // parsers of included files. With a mirror parent, every enumeration and entity read (with
    // everything in it, included models' too) is copied under it.
    modelHandler(UriResolver* resolver, IModelReader* reader, ErrorHandler* errorHandler,
                 xercesc::DOMElement* mirrorParent);
    modelHandler(const modelHandler&) = delete;
    modelHandler& operator=(const modelHandler&) = delete;
    ~modelHandler() override;

    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;
    void endElement(const XMLCh* const name) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;

    // Whether an `enumeration` or `entity` element was met.
    bool ContentSeen() const noexcept { return contentSeen; }
    // The URI of every `include` met, in document order: the resolved model URI, for the base
    // model the text as written.
    const std::vector<oq::rgo::String>& IncludeUrisGet() const noexcept { return includeUris; }
    // Appends a "value" child with the text to the current attribute item, when there is one;
    // throws bare 81 when it cannot be made.
    void ValueItemAdd(const char16_t* text);

  private:
    // The handler of a file that `parent` includes, read under the model URI `fileUri`.
    modelHandler(const modelHandler& parent, const oq::rgo::String& fileUri);

    void IncludeLoad(xercesc::AttributeList& attributes);
    void IncludeRead(const oq::rgo::String& path, const oq::rgo::String& uri);
    void Mirror(const XMLCh* name, xercesc::AttributeList& attributes);

    DataCache::IEnumerationVq* currentEnumeration = nullptr;
    modelItem* currentEntityItem = nullptr;
    modelItem* currentAttributeItem = nullptr;
    std::vector<xercesc::DOMElement*> mirrorStack;
    std::uint32_t state = 0;
    IModelReader* reader;
    bool contentSeen = false;
    std::vector<oq::rgo::String> includeUris;
    ErrorHandler* errorHandler;
    xercesc::DOMElement* currentMirror = nullptr;
    DataCache::InterfaceHolder<UriResolver> resolver;

    // The "value" child the current `value` element made, to which further pieces of its
    // character data are joined.
    modelItem* currentValueItem = nullptr;
    // The chain of nested includes: the handler of the including file, the model URI of this
    // handler's file (empty for the file read first) and its depth.
    const modelHandler* parent = nullptr;
    oq::rgo::String fileUri;
    std::uint32_t depth = 0;
};

}  // namespace QRV
