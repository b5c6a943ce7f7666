// The plugin object: one file set as the host works with it, on three faces (the host's
// IInterface, IInfo and IAccess64bitValue). It holds the open parameters, the error handler and
// at most one header document, and forwards to the document and its data section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "document/qrv_document.h"
#include "host/config.h"
#include "host/error_handler.h"
#include "host/interfaces/plugin.h"

namespace QRV {

// The number of plugin objects alive in the process.
std::uint32_t PluginLiveCountGet() noexcept;

class Plugin final : public DataCache::plugin::IInterface,
                     public DataCache::plugin::IInfo,
                     public DataCache::plugin::IAccess64bitValue {
  public:
    // Default open parameters, no document, count 1. The handler's allocation refused throws
    // "plugin(59): ERROR(81): Out of memory: unable to create error handler.".
    Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    void ParameterSet(const oq::rgo::String& parameters) override;
    void Reserved4() override;
    void CommandExecute(oq::rgo::String& command) override;
    void FileOpen(DataCache::IModelVq* model) override;
    void FileCreate(DataCache::IModelVq* model) override;
    void FileSave() override;
    std::int32_t Reserved9(void* unused) override;
    bool CapabilityGet(const std::int32_t* capability) override;
    std::uint32_t InstanceCountGet(DataCache::IEntityVq* entity) override;
    void InstancesGet(DataCache::IEntityVq* entity, void* unused, const std::int32_t* start,
                      const std::int32_t* count, DataCache::ValueArrayVq& instances) override;
    void InstanceCreate(DataCache::IEntityVq* entity, DataCache::IValueSourceVq* source,
                        DataCache::IPluginInstanceVq** instance) override;
    void InstanceDelete(DataCache::IPluginInstanceVq* instance) override;
    bool InstanceExists(DataCache::IPluginInstanceVq* instance) override;
    std::uint32_t ValueCountGet(DataCache::IPluginInstanceVq* instance,
                                DataCache::IAttributeVq* attribute) override;
    void AttributeValueGet(DataCache::IPluginInstanceVq* instance,
                           DataCache::ValueRecordVq& record) override;
    void AttributeValueSet(DataCache::IPluginInstanceVq* instance,
                           DataCache::ValueRecordVq& record) override;
    void InstanceValuesSet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IValueSourceVq* source) override;
    void InstanceValuesGet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IValueSinkVq* sink) override;
    void ValueCountSet(DataCache::IPluginInstanceVq* instance, DataCache::IAttributeVq* attribute,
                       const std::uint32_t* count) override;
    void InstanceAttributeSet(DataCache::IPluginInstanceVq* instance,
                              const DataCache::NamedValueVq& attribute) override;
    void InstanceAttributeGet(DataCache::IPluginInstanceVq* instance,
                              DataCache::NamedValueVq& attribute) override;
    void InstanceAttributesGet(DataCache::IPluginInstanceVq* instance,
                               oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    void InstanceAttributesSet(DataCache::IPluginInstanceVq* instance,
                               const oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    void InstanceAttributeDelete(DataCache::IPluginInstanceVq* instance,
                                 const oq::rgo::String& name) override;
    void Reserved27() override;
    void Reserved28(void* unused) override;
    void InstanceKeyGet(DataCache::IPluginInstanceVq* instance, oq::rgo::String& key) override;
    void InstanceByKeyGet(const oq::rgo::String& key,
                          DataCache::IPluginInstanceVq** instance) override;

    void FileNameGet(oq::rgo::String& name, oq::rgo::String& path) override;
    oq::rgo::String& NiceDescriptionGet(oq::rgo::String& text, void* unused) override;
    oq::rgo::String& FilePathGet(oq::rgo::String& path) override;

    std::uint64_t ValueCountGet64(DataCache::IPluginInstanceVq* instance,
                                  DataCache::IAttributeVq* attribute) override;
    void AttributeValueGet64(DataCache::IPluginInstanceVq* instance,
                             DataCache::IAttributeVq* attribute, const std::int64_t* start,
                             const std::int64_t* count, DataCache::ValueBufferVq& values) override;

    // The tokens of an instance key.
    class KeyTokenizer {
      public:
        explicit KeyTokenizer(const oq::rgo::String& source) : source(source) {}
        // The next token: delimiters in `delimiters` are skipped first; an empty set gives the
        // whole rest. False when nothing remains.
        bool Next(const char16_t* delimiters);
        const oq::rgo::String& TokenGet() const { return token; }

      private:
        oq::rgo::String token;
        const oq::rgo::String& source;
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    // From the library's allocator, so that Release frees through the allocator that made it.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

  private:
    ~Plugin();

    struct HandlerDelete {
        void operator()(ErrorHandler* handler) const noexcept;
    };

    // The open document; bare 80 when none is held or it did not finish opening.
    QRVDocument& DocumentGet();
    IData& DataGet();
    // The held document whatever its state; bare 80 when none.
    QRVDocument& DocumentHeldGet();
    // Makes a new document in place of the held one (bare 81 when it cannot be allocated).
    QRVDocument& DocumentReplace();

    // Runs the body; a host error value leaving it is logged, then rethrown as it is. Exceptions
    // of Xerces and of the file layer become host errors first.
    template <class Body>
    auto Logged(const Body& body) -> decltype(body());

    std::unique_ptr<ErrorHandler, HandlerDelete> errorHandler;
    Config config;
    std::unique_ptr<QRVDocument> document;
    bool documentFinished = false;
    std::uint32_t refCount = 1;
};

}  // namespace QRV
