// The data section of an open header: the instances under the data element and the values of
// their attributes. It decides where each value lives: in a block of a bulk file (attribute
// marked external, bulk mode "bin", a type the include's blocks take) or inline as text, through
// the value codec.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMElement.hpp>

#include "bulk/include.h"
#include "codec/xml_attribute.h"
#include "document/data_interfaces.h"
#include "document/inst_node_cache.h"
#include "host/log.h"

namespace QRV {

class ToData final : public IData {
  public:
    // Bulk modes.
    static constexpr std::uint32_t kBulkModeBin = 1;
    static constexpr std::uint32_t kBulkModeXml = 2;

    // A new data section (count 1) over the data element; the include may be null. Bare 81 when
    // it cannot be allocated, 42 without a model, and the index's errors on the elements.
    static ToData* Create(DataCache::IModelVq* model, DataCache::Logging::ILog* log,
                          xercesc::DOMElement* data, IInclude* include, std::uint32_t bulkMode,
                          const std::uint8_t* forcedReadOnly);
    // Without include, every value inline.
    static ToData* Create(DataCache::IModelVq* model, DataCache::Logging::ILog* log,
                          xercesc::DOMElement* data);

    // A DOMException becomes bare 34; on any failure the new element, its blocks and its index
    // entries are gone again.
    DataCache::IPluginInstanceVq* InstanceCreate(DataCache::IEntityVq* entity,
                                                 DataCache::IValueSourceVq* source) override;
    // The blocks of its bulk values first, then the element.
    void InstanceDelete(DataCache::IPluginInstanceVq* instance) override;
    void AttributeValueSet(DataCache::IPluginInstanceVq* instance,
                           DataCache::ValueRecordVq& record) override;
    // The value moves to the end of the instance element; the old one goes only once the new
    // one is written.
    void AttributeValueReplace(DataCache::IPluginInstanceVq* instance,
                               DataCache::ValueRecordVq& record) override;
    std::uint64_t InstanceCountGet(DataCache::IEntityVq* entity) override;
    oq::rgo::Vector<DataCache::IPluginInstanceVq*>& InstancesGet(
        oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances,
        DataCache::IEntityVq* entity) override;
    DataCache::IPluginInstanceVq* InstanceGet(const char16_t* entityName, std::int32_t id) override;
    std::uint64_t ValueCountGet32(DataCache::IPluginInstanceVq* instance,
                                  DataCache::IAttributeVq* attribute) override;
    std::uint64_t ValueCountGet(DataCache::IPluginInstanceVq* instance,
                                DataCache::IAttributeVq* attribute) override;
    // Bare 14 for a start below 0, or above 0xFFFFFFFF for an inline value; a count below 0
    // reads nothing.
    void AttributeValueGet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IAttributeVq* attribute, const std::int64_t* start,
                           const std::int32_t* count, DataCache::ValueBufferVq& out) override;
    void InstanceValuesGet(DataCache::IPluginInstanceVq* instance,
                           DataCache::IValueSinkVq* sink) override;
    // Count 0 deletes the value; a bulk count above 0x7FFFFFFF is bare 14, an inline one
    // changes nothing.
    void ValueCountSet(DataCache::IPluginInstanceVq* instance, DataCache::IAttributeVq* attribute,
                       std::uint64_t count) override;
    bool InstanceExists(DataCache::IPluginInstanceVq* instance) override;
    std::uint32_t Release() override;
    std::uint32_t AddRef() override;
    IInstanceAttributes* InstanceAttributesGet(DataCache::IPluginInstanceVq* instance) override;
    oq::rgo::Vector<DataCache::IPluginInstanceVq*>& InstancesWindowGet(
        oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances, DataCache::IEntityVq* entity,
        std::uint32_t start, std::uint32_t count) override;

    // Lookups and writers the plugin does not use.
    xercesc::DOMElement* ValueElementGet(DataCache::IPluginInstanceVq* instance,
                                         DataCache::IAttributeVq* attribute);
    static xercesc::DOMElement* ValueElementGet(xercesc::DOMElement* instanceElement,
                                                DataCache::IAttributeVq* attribute);
    // Bare 35 when the instance has no value element of the attribute.
    xercesc::DOMElement* ValueElementGetOrThrow(DataCache::IPluginInstanceVq* instance,
                                                DataCache::IAttributeVq* attribute);
    // Each record holding values into a new value element.
    void ValuesWrite(xercesc::DOMElement* instanceElement, DataCache::ValueRecordVq* records,
                     std::uint32_t count);
    void ValuesWrite(xercesc::DOMElement* instanceElement, DataCache::IValueSourceVq* source);

    InstNodeCache& IndexGet() noexcept { return index_; }

    static void operator delete(void* storage) noexcept;

  private:
    ToData(DataCache::IModelVq* model, DataCache::Logging::ILog* log, xercesc::DOMElement* data,
           IInclude* include, std::uint32_t bulkMode, std::uint8_t forcedReadOnly);
    ~ToData() override = default;

    // The include; bare 65 without one.
    IInclude& IncludeGet() const;
    // Writes the record into the value element, in its block or inline.
    void ValueWrite(xercesc::DOMElement* valueElement, DataCache::ValueRecordVq& record);
    // Reads a window of the value element (start checked by the caller).
    void ValueRead(xercesc::DOMElement* valueElement, DataCache::IAttributeVq* attribute,
                   std::uint64_t start, std::int32_t count, DataCache::ValueBufferVq& out);
    // Strings an enumeration does not know become its first item's name (forced read-only).
    void EnumerationRepair(DataCache::IAttributeVq* attribute, DataCache::ValueBufferVq& out);
    // The value element, or null when an optional attribute has none; the located 35 for a
    // required one.
    xercesc::DOMElement* ValueElementFind(DataCache::IPluginInstanceVq* instance,
                                          DataCache::IAttributeVq* attribute);
    // Deletes the blocks of the instance element's values; with `quiet` errors are dropped.
    void BlocksDelete(xercesc::DOMElement* instanceElement, bool removeElements, bool quiet);

    xercesc::DOMElement* data_;
    InstNodeCache index_;
    IInclude* include_;
    std::uint32_t bulkMode_;
    XmlAttribute codec_;
    std::uint32_t count_ = 1;
    std::uint8_t forcedReadOnly_;
};

}  // namespace QRV
