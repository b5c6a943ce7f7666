/*
 * Walks a model file as a state machine over SAX events and hands its definitions to an
 * IModelReader. ModelParseProgressive steps the parser for as long as the reader stays active, so
 * a callback can end the reading early. An `include` is read inside the outer parser's callback,
 * by a nested modelHandler with its own parser and state but the same reader, and therefore the
 * same active flag. Nested handlers are linked to their parents, which is how cycles and excessive
 * depth are found. With a mirror parent, definitions are also copied into a DOM tree, whose open
 * elements are kept on a stack.
 */
#include "model/model_handler.h"

#include <new>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_handler.h"
#include "host/error_value.h"
#include "host/interfaces/namespace_base.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "host/xml_security.h"
#include "host/xml_text_sanitize.h"
#include "model/model_format.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/uri_helper.h"
#include "platform/fs.h"

namespace QRV {

namespace {

using oq::rgo::String;

// States of the reading.
enum : std::uint32_t {
    // The order of the values matters: `state >= kInEnumeration` decides what is mirrored, so the
    // states for elements that are not copied must stay below it. The field starts at 0, which has
    // to mean outside.
    kOutside = 0,
    kInModel = 1,
    kInInclude = 2,
    kInEnumeration = 3,
    kInItem = 4,
    kInEntity = 5,
    kInAttribute = 6,
    kInValue = 7,
};

[[noreturn]] void OutOfMemory() {
    DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
}

[[noreturn]] void IncludeRefused(const String& uri, const char16_t* why) {
    throw DataCache::ToIntMsgVq(DataCache::cErrInvalidModel,
                                String(u"Data model \"") + uri + u"\" " + why);
}

[[noreturn]] void NotFound(const String& uri) {
    throw DataCache::ToIntMsgVq(DataCache::cErrFile,
                                String(u"Data model \"") + uri + u"\" not found!");
}

}  // namespace

String ModelLocalFileGet(const String& resolved, const String& uri) {
    // A text without a scheme is returned as it is, with no test that the file exists; IncludeRead
    // finds that out when opening it fails.
    String path(resolved);
    if (uriHelper::HasScheme(resolved) && (!oq::xml::SystemIdLocalPath(uri.CStr(), nullptr, path) ||
                                           !oq::rgo::osdep::PathIsAbsolute(path))) {
        NotFound(uri);
    }
    return path;
}

void ModelParserSetUp(xercesc::SAXParser& parser, modelHandler& handler,
                      xercesc::ErrorHandler* errorHandler) {
    parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
    parser.setDocumentHandler(&handler);
    if (errorHandler != nullptr) parser.setErrorHandler(errorHandler);
    // No prefix is checked against a declaration: startElement cuts it off with LocalPart, so
    // "x:entity" counts as an entity whatever x stands for.
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
}

void ModelParseProgressive(xercesc::SAXParser& parser, xercesc::InputSource& source,
                           IModelReader& reader) {
    xercesc::XMLPScanToken token;
    if (!parser.parseFirst(source, token)) {
        // The prolog could not be read: the error is recorded (or thrown), and neither a next
        // step nor a reset is allowed now.
        return;
    }
    // The reader must already be active on entry, or only the prolog is read. The flag is tested
    // between steps, so after a ParseStop the callbacks of the current step still arrive, such as
    // the end event of an empty element.
    while (reader.ParseIsActive()) {
        if (!parser.parseNext(token)) {
            // The end of the document or a fatal error: no step may follow this one.
            reader.ParseStop();
            return;
        }
    }
    parser.parseReset(token);
}

modelHandler::modelHandler(UriResolver* resolver, IModelReader* reader, ErrorHandler* errorHandler,
                           xercesc::DOMElement* mirrorParent)
    : reader(reader), errorHandler(errorHandler), currentMirror(mirrorParent), resolver(resolver) {
    // The parent is the bottom of the stack, so closing a top-level definition makes it the
    // current target again.
    if (mirrorParent != nullptr) mirrorStack.push_back(mirrorParent);
}

modelHandler::modelHandler(const modelHandler& parent, const String& fileUri)
    : modelHandler(parent.resolver.Get(), parent.reader, parent.errorHandler,
                   parent.currentMirror) {
    // Borrowed: the nested handler lives in IncludeRead, which runs within a callback of the
    // parent, so the parent outlives it.
    this->parent = &parent;
    this->fileUri = fileUri;
    depth = parent.depth + 1;
}

modelHandler::~modelHandler() = default;

void modelHandler::ValueItemAdd(const char16_t* text) {
    if (currentAttributeItem == nullptr) return;
    currentValueItem = currentAttributeItem->ChildValueAdd(kValueElement, text);
    if (currentValueItem == nullptr) OutOfMemory();
}

void modelHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes) {
    const char16_t* const local = LocalPart(name);
    switch (state) {
        case kOutside:
            // Any other element out here is passed over without a change of state, so `model` is
            // found at whatever depth it stands.
            if (TextIs(local, kModelElement)) state = kInModel;
            break;
        case kInModel:
            if (TextIs(local, kIncludeElement)) {
                // Set before the nested reading, which runs to its end within this call. This
                // state lies below kInEnumeration, so the `include` element itself is not
                // mirrored.
                state = kInInclude;
                IncludeLoad(attributes);
            } else if (TextIs(local, kEnumerationElement)) {
                currentEnumeration = reader->EnumerationBegin(attributes);
                contentSeen = true;
                state = kInEnumeration;
            } else if (TextIs(local, kEntityElement)) {
                currentEntityItem = reader->EntityBegin(local, attributes);
                contentSeen = true;
                state = kInEntity;
            }
            break;
        case kInEnumeration:
            if (TextIs(local, kItemElement)) {
                // A reader may return null to decline an enumeration; the state still advances, so
                // that the end tags find the state they expect.
                if (currentEnumeration != nullptr) {
                    reader->EnumerationItemAdd(currentEnumeration, attributes);
                }
                state = kInItem;
            }
            break;
        case kInEntity:
            if (TextIs(local, kAttributeElement) || TextIs(local, kReferenceElement)) {
                if (currentEntityItem != nullptr) {
                    currentAttributeItem = currentEntityItem->ChildAdd(local, &attributes);
                    if (currentAttributeItem == nullptr) OutOfMemory();
                } else {
                    // Without an entity item the attribute has no item either: its values must
                    // not reach the previous entity's attribute.
                    currentAttributeItem = nullptr;
                }
                state = kInAttribute;
            }
            break;
        case kInAttribute:
            if (TextIs(local, kValueElement)) {
                currentValueItem = nullptr;
                state = kInValue;
            }
            break;
        default:  // in include, item or value: ignored
            break;
    }
    // Tested after the switch, with the new state, so the opening `enumeration` or `entity`
    // element is copied too.
    if (currentMirror != nullptr && state >= kInEnumeration) Mirror(name, attributes);
}

void modelHandler::endElement(const XMLCh* const) {
    // Tested before the switch, while the state is still that of the closing element, to match the
    // push made at its start.
    if (currentMirror != nullptr && state >= kInEnumeration) {
        mirrorStack.pop_back();
        if (mirrorStack.empty()) {
            currentMirror = nullptr;
            state = kOutside;
            return;
        }
        currentMirror = mirrorStack.back();
    }
    switch (state) {
        case kInModel:
            reader->ParseStop();
            state = kOutside;
            break;
        case kInInclude:
            state = kInModel;
            break;
        case kInEnumeration:
            currentEnumeration = nullptr;
            state = kInModel;
            break;
        case kInItem:
            state = kInEnumeration;
            break;
        case kInEntity:
            state = kInModel;
            break;
        case kInAttribute:
            state = kInEntity;
            break;
        case kInValue:
            // An empty `value` brings no character data, so its "" item is made here, but only
            // while the attribute has no child yet.
            if (currentAttributeItem != nullptr && currentAttributeItem->ChildCount() == 0) {
                ValueItemAdd(u"");
            }
            currentValueItem = nullptr;
            state = kInAttribute;
            break;
        default:
            break;
    }
}

void modelHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (state != kInValue) return;
    const auto count = static_cast<std::uint32_t>(length);
    if (currentAttributeItem != nullptr) {
        // A parser may deliver one text in pieces: "ab" creates the item and a following "cd"
        // extends it to "abcd" instead of adding a second value.
        if (currentValueItem == nullptr) {
            currentValueItem = currentAttributeItem->ChildValueAdd(kValueElement, chars, count);
            if (currentValueItem == nullptr) OutOfMemory();
        } else {
            try {
                currentValueItem->ValueAppend(chars, count);
            } catch (const std::bad_alloc&) {
                // Reported as the same host error as a child that could not be created.
                OutOfMemory();
            }
        }
    }
    if (currentMirror != nullptr) {
        String storage;
        // SAX gives a length, while the DOM call needs a terminated text, hence the copy. Only the
        // mirror gets the sanitized form; the item above keeps the units as read.
        const String piece(chars, count);
        currentMirror->appendChild(currentMirror->getOwnerDocument()->createTextNode(
            oq::xml::XmlTextSanitize(piece.CStr(), storage)));
    }
}

void modelHandler::Mirror(const XMLCh* name, xercesc::AttributeList& attributes) {
    xercesc::DOMElement* copy = nullptr;
    // LocalPart returns its argument itself when there is no ':', so comparing the pointers tells
    // whether the name has a prefix.
    if (LocalPart(name) == name) {
        copy = domHelper::ElementAppendWithAttributes(currentMirror, name, attributes);
    } else {
        copy = domHelper::ElementAppendNSWithAttributes(currentMirror, DataCache::kSchemaNamespace,
                                                        name, attributes);
    }
    if (copy != nullptr) currentMirror = copy;
    // Pushed even when no copy was made, because endElement pops once for each mirrored start: [P]
    // becomes [P, P] and then [P] again.
    mirrorStack.push_back(currentMirror);
}

void modelHandler::IncludeLoad(xercesc::AttributeList& attributes) {
    const XMLCh* const written = attributes.getValue(kNsUriAttribute);
    String uri(written != nullptr ? written : u"");
    if (uri.CompareNoCase(DataCache::kBaseModelUri) == 0) {
        // The base model is neither resolved nor opened. The reader gets the canonical constant,
        // while the list keeps the spelling of the file.
        reader->BaseModelInclude(String(DataCache::kBaseModelUri));
        includeUris.push_back(uri);
        return;
    }
    String path;
    String modelUri;
    resolver.Get()->Resolve(uri, String(u".xml"), path, modelUri);
    // From here on `uri` is the resolved model URI, which the reader, the cycle test and the list
    // all use.
    uri.Swap(modelUri);
    if (reader->IncludeBegin(String(), uri)) {
        IncludeRead(path, uri);
    }
    // Only this file's own includes are listed here; those of the included file go into the nested
    // handler's list, which ends with it.
    includeUris.push_back(uri);
}

void modelHandler::IncludeRead(const String& resolved, const String& uri) {
    // No model set may make the reading recurse without end.
    for (const modelHandler* reading = this; reading != nullptr; reading = reading->parent) {
        // The file read first has no URI here, so a cycle through it shows one round later: if R
        // includes A and A includes R, R is read again at depth 2 and its include of A is then
        // refused.
        if (!reading->fileUri.IsEmpty() && reading->fileUri.CompareNoCase(uri) == 0) {
            IncludeRefused(uri, u"is included in itself!");
        }
    }
    // The file read first has depth 0, so a handler at depth 63 may still include a file, and one
    // at depth 64 may not (65 > 64).
    if (depth + 1 > kIncludeDepthLimit) IncludeRefused(uri, u"is nested deeper than 64 includes!");

    const String path = ModelLocalFileGet(resolved, uri);

    // Declared before the parser, which keeps a pointer to it and so is destroyed first. The outer
    // parser cannot be used again here, as it is still in the middle of a step.
    modelHandler nested(*this, uri);
    oq::xml::HardenedParser<xercesc::SAXParser> parser;
    ModelParserSetUp(parser, nested, errorHandler);
    oq::xml::LocalFileInputSource source(path.CStr(), path.CStr());
    try {
        ModelParseProgressive(parser, source, *reader);
    } catch (const xercesc::XMLException&) {
        oq::platform::PathInfo attributes;
        // Looked up only after a failure, to tell a missing file from one that exists but could
        // not be read, whose own exception goes on.
        if (!oq::platform::PathInfoGet(path.CStr(), attributes)) NotFound(uri);
        throw;
    }
    reader->ParseStart();
    if (errorHandler != nullptr) errorHandler->resetErrors();
    reader->ModelFinish();
    reader->IncludeEnd();
}

}  // namespace QRV
