/*
 * Builds, loads and saves the header tree of one file set, and owns the objects that work over it.
 * Open either parses the existing header or, when the parameters give a model, builds a fresh tree
 * as Create does; both ways then set up the writer, the include object for bulk data, the data
 * section and the documentation, in an order that matters because they pass state through config.
 * Save commits the bulk files first and then replaces the header that names them, undoing the bulk
 * part if that fails. EntryRun wraps the public entries and decides how their exceptions leave. A
 * document object is opened or created once.
 */
#include "document/qrv_document.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/IOException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "bulk/to_include.h"
#include "document/data_section.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"
#include "foundation/file_functions.h"
#include "foundation/file_replace.h"
#include "foundation/path.h"
#include "host/dom_helper.h"
#include "host/error_code_throw.h"
#include "host/error_value.h"
#include "host/file_error_throw.h"
#include "host/interfaces/model.h"
#include "host/interfaces/namespace_base.h"
#include "host/serialize_to_string.h"
#include "host/set_journal.h"
#include "host/xml_entity_guard.h"
#include "host/xml_local_source.h"
#include "model/model_reader.h"
#include "model/uri_resolver.h"
#include "platform/alloc.h"
#include "platform/last_error.h"

using DataCache::ErrorCodeThrow;
using oq::rgo::String;

namespace {

// New headers are built with these names and existing ones are searched by them, prefix included,
// so changing one would make headers saved earlier fail to load.
constexpr const char16_t* kRootName = u"kor:qrv";
constexpr const char16_t* kDocumentationName = u"kor:documentation";
constexpr const char16_t* kModelName = u"kor:model";
constexpr const char16_t* kIncludeName = u"kor:include";
constexpr const char16_t* kDataName = u"kor:data";

// The resolver of one open or create, released on every way out.
class ResolverOwner {
  public:
    explicit ResolverOwner(QRV::UriResolver* resolver) : resolver(resolver) {}
    ResolverOwner(const ResolverOwner&) = delete;
    ResolverOwner& operator=(const ResolverOwner&) = delete;
    // The resolver is reference counted, so it is released and not deleted.
    ~ResolverOwner() {
        if (resolver != nullptr) resolver->Release();
    }
    QRV::UriResolver* Get() const { return resolver; }

  private:
    QRV::UriResolver* resolver;
};

// The handler's error flag is this call's alone: cleared on entry, taken on every way out.
class ErrorFlagScope {
  public:
    // OpenWithModel and CreateNew take a set flag as a failed model, so an error left over from
    // another call must not reach them through the shared handler.
    explicit ErrorFlagScope(QRV::ErrorHandler* handler) : handler(handler) {
        handler->ErrorFlagTake();
    }
    ErrorFlagScope(const ErrorFlagScope&) = delete;
    ErrorFlagScope& operator=(const ErrorFlagScope&) = delete;
    ~ErrorFlagScope() { handler->ErrorFlagTake(); }

  private:
    QRV::ErrorHandler* handler;
};

// The Xerces exceptions each entry maps to host error 65.
enum class Mapped { kOpen, kCreate, kSave };

// Runs an entry's body: Xerces' exceptions of the entry's kind become host error 65, Xerces'
// out-of-memory bare 81, the file layer's exceptions their host errors; a bare code is logged and
// passes on, as does a host error value (the plugin logs it).
template <class Body>
void EntryRun(QRV::ErrorHandler* handler, Mapped kind, const Body& body) {
    // Bare codes are reported here because Plugin::Logged reports host error values alone. A
    // ToIntMsgVq matches no handler below and travels on to be logged there, so neither kind is
    // logged twice.
    try {
        body();
    } catch (const DataCache::cErrCodeVq code) {
        handler->Report(code);
        throw;
    } catch (const xercesc::OutOfMemoryException&) {
        // Reported by hand, since the code thrown on the next line leaves this try and is not seen
        // by the handler for bare codes above.
        handler->Report(DataCache::cErrOutOfMemory);
        ErrorCodeThrow(DataCache::cErrOutOfMemory);
    } catch (const xercesc::DOMException& exception) {
        QRV::ErrorHandler::Throw(exception);
    } catch (const xercesc::SAXException& exception) {
        // For a kind that is not mapped, the bare rethrow sends the Xerces exception out
        // unchanged. When the plugin made the call, Logged still turns it into a host error.
        if (kind == Mapped::kOpen) QRV::ErrorHandler::Throw(exception);
        throw;
    } catch (const xercesc::IOException& exception) {
        // A rethrow here does not fall into the XMLException handler below, although IOException
        // derives from that class: handlers of the same try are not tried again. The order of the
        // two handlers matters for the same reason of inheritance.
        if (kind != Mapped::kCreate) QRV::ErrorHandler::Throw(exception);
        throw;
    } catch (const xercesc::XMLException& exception) {
        QRV::ErrorHandler::Throw(exception);
    } catch (const oq::util::file::Exception& exception) {
        QRV::FileErrorThrow(exception);
    }
}

// The file-layer exception is built just to be passed to FileErrorThrow, so the caller gets the
// same form of host error that EntryRun makes from a thrown one.
void FolderSyncFailedThrow(const String& path) {
    String message(u"Unable to commit the folder of \"");
    message += path;
    message += u"\"! (";
    message += oq::util::file::SystemErrorText(oq::platform::LastErrorGet());
    message += u')';
    QRV::FileErrorThrow(
        oq::util::file::Exception(oq::util::file::code::kOpenFailed, message, "QRVDocument", 181));
}

}  // namespace

// The caller gives the name without its prefix: "exporter" sets the text of the child
// "kor:exporter".
void Documentation::ChildTextSet(const char16_t* name, const char16_t* value) {
    String qualified(u"kor:");
    qualified += name;
    domHelper::ChildTextSet(element, qualified.CStr(), value);
}

void* QRVDocument::operator new(std::size_t bytes) {
    void* block = oq::platform::Alloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
// Returns null when refused, which Plugin::DocumentReplace turns into cErrOutOfMemory; the
// constructor is then not run.
void* QRVDocument::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return oq::platform::Alloc(bytes);
}
void QRVDocument::operator delete(void* block) noexcept {
    oq::platform::Free(block);
}
void QRVDocument::operator delete(void* block, const std::nothrow_t&) noexcept {
    oq::platform::Free(block);
}

// The config and handler are borrowed from the plugin and must outlive this object. Config is
// shared, not copied, so a change of parameters or of the read-only flag is seen on both sides.
// The implementation may be null here; NewDocumentBuild checks it before use.
QRVDocument::QRVDocument(Config& config, QRV::ErrorHandler* errorHandler)
    : implementation(xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS")),
      errorHandler(errorHandler),
      config(&config) {}

QRVDocument::~QRVDocument() {
    // The handler lives on and may serve the next document, which must not start with this one's
    // error flag.
    errorHandler->ErrorFlagTake();
    // Everything over the tree goes before the tree itself; the writer's going ends the hold on
    // the header.
    documentation.reset();
    // The data section was given a plain pointer to include, so it is released before include is
    // destroyed.
    if (data != nullptr) data->Release();
    data = nullptr;
    include.reset();
    writer.reset();
    // A DOMDocument is freed through its own release(), which also frees the nodes it owns; the
    // objects above hold elements of this tree.
    if (document != nullptr) document->release();
    document = nullptr;
}

String& QRVDocument::FileNameGet(String& name) const {
    oq::rgo::osdep::PathSplitDirName(config->FileNameGet(), nullptr, &name);
    return name;
}

String& QRVDocument::DirectoryGet(String& directory) const {
    oq::rgo::osdep::PathSplitDirName(config->FileNameGet(), &directory, nullptr);
    return directory;
}

String& QRVDocument::FilePathGet(String& path) const {
    path = config->FileNameGet();
    return path;
}

void QRVDocument::Open(DataCache::IModelVq* model) {
    EntryRun(errorHandler, Mapped::kOpen, [&] {
        // A save, copy or rename of this set that a crash cut short is finished or undone
        // before the header is read.
        oq::host::JournalReplayOf(config->FileNameGet());
        // With a given model the header is built anew in memory and the header file is not parsed;
        // otherwise Load parses it. An empty model name is refused before anything is built.
        if (config->ModelGivenGet()) {
            const String modelText = config->ModelFileGet();
            if (modelText.IsEmpty()) ErrorCodeThrow(DataCache::cErrFile);
            OpenWithModel(modelText, config->IncludeModelGet(), model);
            return;
        }
        Load(model);
    });
}

void QRVDocument::Create(DataCache::IModelVq* model) {
    EntryRun(errorHandler, Mapped::kCreate, [&] { CreateNew(model); });
}

void QRVDocument::Load(DataCache::IModelVq* model) {
    const String& path = config->FileNameGet();
    String directory;
    ResolverOwner resolver(QRV::UriResolverCreate(
        model, DirectoryGet(directory), config->TargetModelsGet(), config->TargetModelsThrowGet()));
    const bool validate = config->ValidateGet();
    String schema;
    // Comes before the parse because it supplies the path of the schema that the validating parser
    // needs.
    QRV::ModelRead(config->LogGet(), resolver.Get(), errorHandler, path, model, validate, schema);
    config->SchemaFileSet(schema);
    // Has to be set before DataCreate below, which reads the flag once when it makes the data
    // section.
    config->ForceReadOnlySet(resolver.Get()->TargetModelCheck());

    oq::xml::HardenedParser<xercesc::XercesDOMParser> parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    parser.setErrorHandler(errorHandler);
    // Without validation the parser is not switched to namespaces or schemas, and names such as
    // "kor:data" are plain text to it. That is why the include element further down is created in
    // two ways.
    if (validate) {
        if (schema.IsEmpty()) {
            throw DataCache::ToIntMsgVq("QRVDocument", 238, DataCache::cErrFile)
                << u"Unexpected error: Unable to generate the schema file that is necessary to "
                   u"validate "
                << u"\"" << path << u"\"" << u".";
        }
        // Entity references stay nodes of their own, that is, they are not expanded.
        parser.setCreateEntityReferenceNodes(true);
        // Whitespace between elements is kept as text nodes, so the layout of the file survives
        // into the tree.
        parser.setIncludeIgnorableWhitespace(true);
        // Schema validation in Xerces works on namespace-aware parsing, so this setting and the
        // next belong together.
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationSchemaFullChecking(false);
        // Together with the next setting, a validation error counts as fatal but does not stop the
        // parse, so later errors in the file reach the handler as well.
        parser.setExitOnFirstFatalError(false);
        parser.setValidationConstraintFatal(true);
        // Grammars are neither reused nor stored, so the header is checked against the schema
        // produced for this open.
        parser.useCachedGrammarInParse(false);
        parser.cacheGrammarFromParse(false);
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
        // The generated schema includes the base model's schema from the model directory, which
        // the host gives and which may lie on a share.
        void* queried = nullptr;
        if (model != nullptr &&
            model->QueryInterface(DataCache::IID_IKorInfoVq, &queried) == DataCache::S_OK &&
            queried != nullptr) {
            // Gives the queried interface back at the end of this block, also when asking for the
            // directory or setting the folder throws.
            struct Released {
                DataCache::IKorInfoVq* info;
                ~Released() { info->Release(); }
            } held{static_cast<DataCache::IKorInfoVq*>(queried)};
            parser.TrustedFolderSet(held.info->ModelDirectoryGet().CStr());
        }
        // Xerces expects pairs of namespace and location separated by blanks, so the file path is
        // turned into a URI first.
        String location(DataCache::kSchemaNamespace);
        location += u" ";
        location += domHelper::PathToUri(schema);
        parser.setExternalSchemaLocation(location.CStr());
    }
    {
        // The block ends the input source's life before the writer is made for the same file.
        oq::xml::LocalFileInputSource source(path.CStr());
        parser.parse(source);
    }
    errorHandler->resetErrors();
    // Takes the tree from the parser, which would otherwise free it when it goes out of scope;
    // from here the destructor releases it.
    document = parser.adoptDocument();
    if (document == nullptr) ErrorCodeThrow(DataCache::cErrInternal);

    // Must precede IncludeCreate: making the writer can turn config read-only, and the include
    // object is opened according to that flag.
    SaveObjectCreate(true);

    xercesc::DOMElement* root = domHelper::ChildElementGet(document, kRootName);
    if (root == nullptr) ErrorCodeThrow(DataCache::cErrFile);
    xercesc::DOMElement* includeElement = domHelper::ChildElementGet(root, kIncludeName);
    if (includeElement == nullptr) {
        // Under the name the next open looks for; in the header namespace only when the tree
        // knows namespaces, so that a save declares nothing more.
        includeElement = parser.getDoNamespaces()
                             ? document->createElementNS(DataCache::kSchemaNamespace, kIncludeName)
                             : document->createElement(kIncludeName);
        root->appendChild(includeElement);
    }
    IncludeCreate(includeElement, true);

    // Unlike the include element, a missing data section is not made up: the file is refused with
    // cErrFile. The same holds for the documentation element below.
    xercesc::DOMElement* dataElement = domHelper::ChildElementGet(root, kDataName);
    if (dataElement == nullptr) ErrorCodeThrow(DataCache::cErrFile);
    DataCreate(model, dataElement);

    xercesc::DOMElement* documentationElement =
        domHelper::ChildElementGet(root, kDocumentationName);
    if (documentationElement == nullptr) ErrorCodeThrow(DataCache::cErrFile);
    documentation.reset(new (std::nothrow) Documentation(documentationElement));
    if (documentation == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);

    // A loaded header is saved without pretty printing unless the parameters say otherwise. Save
    // and SerializeToString both read this setting later.
    if (!config->PrettyGivenGet()) config->PrettySet(false);
}

void QRVDocument::OpenWithModel(const String& modelText, bool includeModel,
                                DataCache::IModelVq* model) {
    // The tree and its sections must exist first, because the model is read into the element
    // returned here.
    xercesc::DOMElement* modelElement = NewDocumentBuild(model);
    String directory;
    ResolverOwner resolver(QRV::UriResolverCreate(
        model, DirectoryGet(directory), config->TargetModelsGet(), config->TargetModelsThrowGet()));
    String schema;
    QRV::ModelReadWithInclude(config->LogGet(), resolver.Get(), errorHandler, modelText,
                              includeModel, modelElement, model, config->ValidateGet(), schema);
    config->SchemaFileSet(schema);
    config->ForceReadOnlySet(resolver.Get()->TargetModelCheck());
    // Errors that were reported to the handler without an exception show up just in its flag, so
    // it is asked once the model is done.
    if (errorHandler->ErrorFlagTake()) ErrorCodeThrow(DataCache::cErrNewModelErrors);
}

// Runs like OpenWithModel, but the model section is written from the host's model object instead
// of being read from a model file.
void QRVDocument::CreateNew(DataCache::IModelVq* model) {
    xercesc::DOMElement* modelElement = NewDocumentBuild(model);
    String directory;
    ResolverOwner resolver(QRV::UriResolverCreate(
        model, DirectoryGet(directory), config->TargetModelsGet(), config->TargetModelsThrowGet()));
    QRV::ModelWrite(config->LogGet(), resolver.Get(), errorHandler, modelElement, model);
    config->ForceReadOnlySet(resolver.Get()->TargetModelCheck());
    if (errorHandler->ErrorFlagTake()) ErrorCodeThrow(DataCache::cErrNewModelErrors);
}

// Builds the skeleton of a header and returns its model element for the caller to fill. The
// sections are appended in the order documentation, model, include, data, which is their order in
// the saved file.
xercesc::DOMElement* QRVDocument::NewDocumentBuild(DataCache::IModelVq* model) {
    if (implementation == nullptr) ErrorCodeThrow(DataCache::cErrInternal);
    document = implementation->createDocument();
    if (document == nullptr) ErrorCodeThrow(DataCache::cErrInternal);
    document->setDocumentURI(config->FileNameGet().CStr());

    // Made before the include object for the same reason as in Load: the read-only flag may change
    // here.
    SaveObjectCreate(false);

    const char16_t* ns = DataCache::kSchemaNamespace;
    xercesc::DOMElement* root = domHelper::DocumentElementAppendNS(document, ns, kRootName);
    if (root == nullptr) ErrorCodeThrow(DataCache::cErrInternal);
    // DOM demands the reserved XMLNS namespace for an attribute named xmlns:kor. The declaration
    // is what binds the prefix used by the element names.
    root->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, u"xmlns:kor", ns);
    root->setAttributeNS(ns, u"version", u"1.0");

    xercesc::DOMElement* documentationElement =
        domHelper::ChildElementAppendNS(root, ns, kDocumentationName);
    documentation.reset(new (std::nothrow) Documentation(documentationElement));
    if (documentation == nullptr || documentationElement == nullptr) {
        ErrorCodeThrow(DataCache::cErrOutOfMemory);
    }

    xercesc::DOMElement* modelElement = domHelper::ChildElementAppendNS(root, ns, kModelName);
    if (modelElement == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    modelElement->setAttribute(u"modelVersion", u"1.0");
    modelElement->setAttribute(u"modelName", u"Velmaric KOR generated meta file");

    IncludeCreate(domHelper::ChildElementAppendNS(root, ns, kIncludeName), false);
    DataCreate(model, domHelper::ChildElementAppendNS(root, ns, kDataName));
    return modelElement;
}

void QRVDocument::SaveObjectCreate(bool existingFile) {
    // A second call keeps the writer, and with it the existing hold on the header.
    if (writer != nullptr) return;
    bool readOnly = config->ReadOnlyGet();
    writer.reset(new (std::nothrow) oq::xml::dom::Save(
        config->FileNameGet(), readOnly, existingFile, config->LockFileGet(), readOnly));
    if (writer == nullptr) {
        throw DataCache::ToIntMsgVq("QRVDocument", 204, DataCache::cErrFile)
            << u"Out of memory: Unable to initialize oq::xml::dom::Save.";
    }
    // The local flag is also passed as the last argument and may come back changed. Config then
    // takes the new value, so IncludeCreate, Save and Plugin::CapabilityGet act on it.
    if (readOnly != config->ReadOnlyGet()) config->ReadOnlySet(readOnly);
}

void QRVDocument::IncludeCreate(xercesc::DOMElement* element, bool existingHeader) {
    const std::uint8_t given = config->ReadOnlyGet() || config->BinReadOnlyGet() ? 1 : 0;
    // Passed by address and compared afterwards. If neither read-only parameter is set, given is
    // 0; a bulk file that cannot be written brings back 1, and config becomes read-only. If
    // read-only bulk files were asked for, given is 1 and config is left alone, so the header
    // itself may stay writable.
    std::uint8_t readOnly = given;
    const std::uint8_t singleFile = config->SingleFileGet() ? 1 : 0;
    const double growth = config->GrowthFactorGet();
    const std::uint8_t dynamical = config->DynamicalGet() ? 1 : 0;
    include.reset(QRV::ToInclude::Create(config->FileNameGet(), element, &singleFile,
                                         config->BulkExtensionGet(), existingHeader, &growth,
                                         &dynamical, &readOnly));
    if (include == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    // A write-protected bulk file makes the whole set read-only, unless read-only bulk files
    // were asked for.
    if (!config->BinReadOnlyGet() && readOnly != given) config->ReadOnlySet(readOnly != 0);
}

// A null element means the caller could not append one, hence the out-of-memory code. The include
// object must already exist, since the data section gets a plain pointer to it.
void QRVDocument::DataCreate(DataCache::IModelVq* model, xercesc::DOMElement* element) {
    if (element == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
    const std::uint8_t forced = config->ForceReadOnlyGet() ? 1 : 0;
    data = QRV::ToData::Create(model, config->LogGet(), element, include.get(),
                               config->BulkModeGet(), &forced);
    if (data == nullptr) ErrorCodeThrow(DataCache::cErrOutOfMemory);
}

void QRVDocument::Save() {
    EntryRun(errorHandler, Mapped::kSave, [&] {
        if (document == nullptr || writer == nullptr) ErrorCodeThrow(DataCache::cErrFile);
        ErrorFlagScope flag(errorHandler);
        // A set that turned read-only after its writer was made is refused before any file is
        // touched.
        if (config->ReadOnlyGet()) writer->ReadOnlySet();
        // Has to come before Commit: finding out at the header's write that it is refused would
        // mean the bulk files had already been changed.
        writer->WritableCheck();
        // The bulk files go first because the header written next names their new layout.
        if (include != nullptr) include->Commit(config->BulkFragmentationGet());
        SaveCommitted();
        errorHandler->resetErrors();
    });
}

void QRVDocument::SaveCommitted() {
    const String& path = config->FileNameGet();
    // The writer tells only of its last Write, which may be an earlier save's.
    bool writing = false;
    try {
        // Bulk files made since the last save are named in the folder before a header names
        // them.
        if (include != nullptr && include->HasBinaryData() &&
            !oq::rgo::osdep::FolderOfSync(path.CStr())) {
            // Thrown inside the try with writing still false, so the handler below undoes the bulk
            // commit.
            FolderSyncFailedThrow(path);
        }
        writing = true;
        writer->Write(document, config->PrettyGet(), implementation,
                      static_cast<xercesc::DOMErrorHandler*>(errorHandler));
    } catch (...) {
        if (include != nullptr) {
            // Both conditions count. Suppose an earlier save replaced the header and this one
            // fails at the folder sync: ReplacedGet may still say true, but writing is false, so
            // the commit is undone. If Write fails after the replacement, undoing would take away
            // files that the header on disk already names.
            if (writing && writer->ReplacedGet()) {
                // The header names the new layout; only its folder sync failed.
                include->CommitDone();
            } else {
                // A failure of the undo is reported and goes no further, so the rethrow below
                // passes on the error that made the save fail.
                try {
                    include->CommitUndo();
                } catch (const DataCache::ToIntMsgVq& undoError) {
                    errorHandler->Report(undoError);
                } catch (const DataCache::cErrCodeVq undoCode) {
                    errorHandler->Report(undoCode);
                } catch (...) {
                    errorHandler->Report(DataCache::cErrInternal);
                }
            }
        }
        throw;
    }
    // Reached when the header is in place; just then may the commit be closed, as CommitUndo is
    // not called after it.
    if (include != nullptr) include->CommitDone();
}

void QRVDocument::SerializeToString(String& text) {
    EntryRun(errorHandler, Mapped::kSave, [&] {
        if (document == nullptr) ErrorCodeThrow(DataCache::cErrFile);
        // The string can carry just the header's XML, so data kept in binary files would be lost
        // from it. The test comes before any output is made, and the caller's text is then
        // unchanged.
        if (include != nullptr && include->HasBinaryData()) {
            throw DataCache::ToIntMsgVq("QRVDocument", 481, DataCache::cErrInternal)
                << u"Unexpected error: unable to serialize this file to a string because it "
                   u"contains binary includes. Use <bulkmode>xml</bulkmode> as the open "
                   u"parameter to serialize this data.";
        }
        ErrorFlagScope flag(errorHandler);
        // Works from the tree alone and does not use the writer, so a read-only set can be
        // serialized too.
        oq::xml::dom::SerializeToString(document, config->PrettyGet(), implementation,
                                        static_cast<xercesc::DOMErrorHandler*>(errorHandler), text);
        errorHandler->resetErrors();
    });
}
