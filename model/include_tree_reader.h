// Finds which of a host model's includes must be named in a header: every included model that
// another included model does not already reach. Each included file is read only up to its
// first definition; the includes met on the way are taken out of the set.
#pragma once

#include <set>

#include "foundation/string_base.h"
#include "foundation/text_compare.h"
#include "host/interface_holder.h"
#include "host/interfaces/model_fwd.h"
#include "model/model_reader_interface.h"
#include "model/uri_resolver.h"

namespace QRV {

class ErrorHandler;

class IncludeTreeReader : public IModelReader {
  public:
    using UriSet = std::set<oq::rgo::String, oq::rgo::LessNoCase>;

    // The set is borrowed; a reference is held on the resolver.
    IncludeTreeReader(UriResolver* resolver, UriSet& uriSet, ErrorHandler* errorHandler);
    IncludeTreeReader(const IncludeTreeReader&) = delete;
    IncludeTreeReader& operator=(const IncludeTreeReader&) = delete;
    virtual ~IncludeTreeReader();

    // The URIs of the model's direct includes that no other of them includes.
    static UriSet DirectIncludesGet(UriResolver* resolver, DataCache::IModelVq* model,
                                    ErrorHandler* errorHandler);
    // Reads the model file of one URI still in the set (never the base model's).
    void IncludeParse(const oq::rgo::String& uri);

    void ParseStop() override { continueFlag = false; }
    bool ParseIsActive() override { return continueFlag; }
    void ParseStart() override { continueFlag = true; }
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) override;
    void EnumerationItemAdd(DataCache::IEnumerationVq* enumeration,
                            xercesc::AttributeList& attributes) override;
    modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override;
    void BaseModelInclude(const oq::rgo::String& uri) override;
    void ModelFinish() override { ParseStop(); }
    // Takes the URI out of the set and answers whether it was there; the model of the file
    // being read is never taken out, so a cycle back to it keeps it.
    bool IncludeBegin(const oq::rgo::String& name, const oq::rgo::String& uri) override;
    void IncludeEnd() override {}
    oq::rgo::String ModelUriGet() override { return currentUri; }

  private:
    UriSet& uriSet;
    bool continueFlag = false;
    oq::rgo::String currentUri;
    ErrorHandler* errorHandler;
    DataCache::InterfaceHolder<UriResolver> resolver;
};

}  // namespace QRV
