/*
 * Reduces a model's direct includes to those that no other of them pulls in, by starting from the
 * full set and erasing what the files include. IncludeParse runs a modelHandler over one file; the
 * handler calls back into this reader, whose IncludeBegin erases a URI and so decides whether that
 * file is read as well. Definitions are of no interest, so their callbacks clear the flag that
 * ModelParseProgressive tests between steps.
 */
#include "model/include_tree_reader.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "host/error_handler.h"
#include "host/interfaces/model.h"
#include "host/interfaces/namespace_base.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_handler.h"

namespace QRV {

using oq::rgo::String;

IncludeTreeReader::IncludeTreeReader(UriResolver* resolver, UriSet& uriSet,
                                     ErrorHandler* errorHandler)
    : uriSet(uriSet), errorHandler(errorHandler), resolver(resolver) {}

IncludeTreeReader::~IncludeTreeReader() = default;

IncludeTreeReader::UriSet IncludeTreeReader::DirectIncludesGet(UriResolver* resolver,
                                                               DataCache::IModelVq* model,
                                                               ErrorHandler* errorHandler) {
    UriSet all;
    const std::int32_t count = model->IncludedModelCount();
    for (std::int32_t i = 0; i < count; ++i) {
        DataCache::IModelVq* included = model->IncludedModelGet(i);
        if (included != nullptr) all.insert(included->NamespaceUriGet());
    }
    // The reader erases from `result`, so the loop walks the untouched `all`. With includes A, B
    // and C where A includes B, reading A erases B, IncludeParse then skips B, and A and C are
    // left.
    UriSet result(all);
    IncludeTreeReader reader(resolver, result, errorHandler);
    for (const String& uri : all) reader.IncludeParse(uri);
    return result;
}

void IncludeTreeReader::IncludeParse(const String& uri) {
    if (uriSet.count(uri) == 0 || uri.CompareNoCase(DataCache::kBaseModelUri) == 0) return;
    continueFlag = true;
    currentUri = uri;
    modelHandler handler(resolver.Get(), this, errorHandler, nullptr);
    String resolved;
    resolver.Get()->PathResolve(uri, String(u".xml"), resolved);
    const String file = ModelLocalFileGet(resolved, uri);
    oq::xml::HardenedParser<xercesc::SAXParser> parser;
    ModelParserSetUp(parser, handler, errorHandler);
    oq::xml::LocalFileInputSource source(file.CStr(), file.CStr());
    try {
        ModelParseProgressive(parser, source, *this);
    } catch (const xercesc::IOException&) {
        // IOException derives from XMLException, so it has to be caught first to leave without the
        // second parse below.
        throw;
    } catch (const xercesc::XMLException&) {
        parser.parse(source);
        throw;
    }
    if (errorHandler != nullptr) errorHandler->resetErrors();
}

DataCache::IEnumerationVq* IncludeTreeReader::EnumerationBegin(xercesc::AttributeList&) {
    ParseStop();
    return nullptr;
}

void IncludeTreeReader::EnumerationItemAdd(DataCache::IEnumerationVq*, xercesc::AttributeList&) {
    ParseStop();
}

modelItem* IncludeTreeReader::EntityBegin(const char16_t*, xercesc::AttributeList&) {
    ParseStop();
    return nullptr;
}

void IncludeTreeReader::BaseModelInclude(const String& uri) {
    uriSet.erase(uri);
}

bool IncludeTreeReader::IncludeBegin(const String&, const String& uri) {
    // If A includes B and B includes A, reading A meets A again here; erasing it too would leave
    // neither in the set.
    if (uri.CompareNoCase(currentUri) == 0) return false;
    // True makes the handler read that file; the URI is gone by then, so a second include of it
    // answers false.
    return uriSet.erase(uri) != 0;
}

}  // namespace QRV
