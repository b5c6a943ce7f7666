// The header document: the XML header of one file set while a plugin object holds it open. It
// loads an existing header (reading its model into the host model first and validating when
// asked) or builds a new one, owns the DOM tree, the include layer of the bulk files, the data
// section and the documentation element, and saves the header or serialises it to a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>

#include "bulk/include.h"
#include "document/data_interfaces.h"
#include "foundation/string_base.h"
#include "host/config.h"
#include "host/dom_save.h"
#include "host/error_handler.h"
#include "host/interfaces/model_fwd.h"

// The header's documentation element.
class Documentation {
  public:
    explicit Documentation(xercesc::DOMElement* element) : element(element) {}

    // The text of the child "kor:" + name, made (with its text) when missing.
    void ChildTextSet(const char16_t* name, const char16_t* value);

    xercesc::DOMElement* ElementGet() const { return element; }

  private:
    xercesc::DOMElement* element;
};

class QRVDocument {
  public:
    // The "LS" DOM implementation; nothing else is made yet.
    QRVDocument(Config& config, QRV::ErrorHandler* errorHandler);
    ~QRVDocument();
    QRVDocument(const QRVDocument&) = delete;
    QRVDocument& operator=(const QRVDocument&) = delete;

    // Opens the header the parameters name, or builds a new one from the model they name.
    void Open(DataCache::IModelVq* model);
    // A new header from the host model.
    void Create(DataCache::IModelVq* model);
    // Puts the bulk data on disk and replaces the header file. A failure before the header is
    // replaced leaves every file of the set as it was.
    void Save();
    // The header as text; refused while values live in bulk files.
    void SerializeToString(oq::rgo::String& text);

    oq::rgo::String& FileNameGet(oq::rgo::String& name) const;
    // With the trailing separator.
    oq::rgo::String& DirectoryGet(oq::rgo::String& directory) const;
    oq::rgo::String& FilePathGet(oq::rgo::String& path) const;

    QRV::IData* DataGet() const { return data; }
    Documentation* DocumentationGet() const { return documentation.get(); }
    xercesc::DOMDocument* DomGet() const { return document; }

    // From the library's allocator.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

  private:
    void Load(DataCache::IModelVq* model);
    void OpenWithModel(const oq::rgo::String& modelText, bool include, DataCache::IModelVq* model);
    void CreateNew(DataCache::IModelVq* model);
    // The new header's skeleton; its model element.
    xercesc::DOMElement* NewDocumentBuild(DataCache::IModelVq* model);
    void SaveObjectCreate(bool existingFile);
    void IncludeCreate(xercesc::DOMElement* element, bool existingHeader);
    void DataCreate(DataCache::IModelVq* model, xercesc::DOMElement* element);
    // Save's steps from the commit of the bulk data on.
    void SaveCommitted();

    xercesc::DOMImplementation* implementation;
    xercesc::DOMDocument* document = nullptr;
    std::unique_ptr<oq::xml::dom::Save> writer;
    QRV::ErrorHandler* errorHandler;
    QRV::IData* data = nullptr;
    std::unique_ptr<QRV::IInclude> include;
    std::unique_ptr<Documentation> documentation;
    Config* config;
};
