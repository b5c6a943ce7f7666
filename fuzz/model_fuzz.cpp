// A model-definition file read as the model reading of an open reads it: the bytes are the file
// m.xml beside a model directory that holds one more model (DataModels/Fz/1_0), read through the
// hardened SAX parser by the model handler, with the test host's model as the target of its
// enumerations. A failure must be a host error value, a bare host code or a parse exception of
// Xerces; anything else, a crash, a leak or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "foundation/host_error_code.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/host_check.h"
#include "host/error_code_throw.h"
#include "host/error_handler.h"
#include "host/error_value.h"
#include "host/log.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_format.h"
#include "model/model_handler.h"
#include "model/model_item.h"
#include "model/model_reader_interface.h"
#include "model/uri_resolver.h"
#include "platform/path_style.h"
#include "testhost/root_model.h"

namespace {

using oq::rgo::String;

// Builds what the builder builds first: enumerations in the host model, entity items under one
// root item; every include is read.
class Reader final : public QRV::IModelReader {
  public:
    explicit Reader(testhost::Model& model) : model(model) {}

    void ParseStop() override { active = false; }
    bool ParseIsActive() override { return active; }
    void ParseStart() override { active = true; }
    DataCache::IEnumerationVq* EnumerationBegin(xercesc::AttributeList& attributes) override {
        const std::u16string name = QRV::LocalPart(attributes.getValue(u"name"));
        return model.EnumerationCreate(name.c_str());
    }
    void EnumerationItemAdd(DataCache::IEnumerationVq*,
                            xercesc::AttributeList& attributes) override {
        (void)attributes.getValue(u"name");
        (void)attributes.getValue(u"value");
    }
    QRV::modelItem* EntityBegin(const char16_t* name, xercesc::AttributeList& attributes) override {
        QRV::modelItem* item = root->ChildAdd(name, &attributes);
        if (item == nullptr) DataCache::ErrorCodeThrow(DataCache::cErrOutOfMemory);
        return item;
    }
    void BaseModelInclude(const String&) override {}
    void ModelFinish() override {}
    bool IncludeBegin(const String&, const String&) override { return true; }
    void IncludeEnd() override {}
    String ModelUriGet() override { return String(u"urn:fuzz"); }

    testhost::Model& model;
    std::unique_ptr<QRV::modelItem> root = std::make_unique<QRV::modelItem>(u"root", nullptr);
    bool active = true;
};

struct Folder {
    Folder() {
        base = std::filesystem::path(oq::fuzz::ScratchFolder());
        const auto models = base / "models" / "DataModels" / "Fz" / "1_0";
        std::filesystem::create_directories(models);
        std::ofstream(models / "Fz_1_0.xml", std::ios::binary)
            << "<?xml version=\"1.0\"?><kor:model xmlns:kor=\"urn:k\"><kor:enumeration "
               "name=\"E\"><kor:item name=\"a\" value=\"1\"/></kor:enumeration><kor:entity "
               "name=\"Inc\" superTypes=\"kor:AoAny\"><kor:attribute name=\"x\" "
               "type=\"eInt32Kor\"/></kor:entity></kor:model>";
        file = base / "m.xml";
        directory = (base / "models").u16string() + oq::platform::kNativeSeparator;
        baseDir = base.u16string() + oq::platform::kNativeSeparator;
    }
    std::filesystem::path base;
    std::filesystem::path file;
    std::u16string directory;
    std::u16string baseDir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    oq::fuzz::ProcessStart();
    static const Folder folder;
    {
        std::ofstream out(folder.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        testhost::RootModel root;
        root->ModelDirectorySet(folder.directory.c_str());
        DataCache::Logging::ILogImp log{String(), 0};
        log.OutputMaskSet(DataCache::Logging::kOutputDebugger);
        QRV::ErrorHandler errors{&log};
        Reader reader{*root};
        QRV::UriResolver* resolver =
            QRV::UriResolverCreate(root.Get(), String(folder.baseDir.c_str()), String(), false);
        try {
            QRV::modelHandler handler(resolver, &reader, &errors, nullptr);
            oq::xml::HardenedParser<xercesc::SAXParser> parser;
            parser.TrustedFolderSet(folder.directory.c_str());
            parser.setValidationScheme(xercesc::SAXParser::Val_Auto);
            parser.setDoNamespaces(false);
            parser.setErrorHandler(&errors);
            parser.setDocumentHandler(&handler);
            const std::u16string path = folder.file.u16string();
            oq::xml::LocalFileInputSource source(path.c_str());
            QRV::ModelParseProgressive(parser, source, reader);
            errors.resetErrors();
            (void)handler.ContentSeen();
        } catch (const DataCache::ToIntMsgVq&) {
        } catch (DataCache::cErrCodeVq) {
        } catch (const xercesc::XMLException&) {
        } catch (const xercesc::SAXException&) {
        }
        resolver->Release();
    }
    oq::fuzz::HostCheck();
    return 0;
}
