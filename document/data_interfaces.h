// The data side of an open header as the header document and the plugin object use it: the
// data section (instances and their values) and the per-instance attributes of one instance.
// Neither is based on IUnknown; both count their references and delete themselves at 0.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"
#include "foundation/vector.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/plugin_instance.h"
#include "host/interfaces/value_fwd.h"
#include "host/interfaces/value_sink.h"
#include "host/interfaces/value_source.h"
#include "host/named_value.h"
#include "host/value_buffer.h"
#include "host/value_record.h"

namespace QRV {

// The named values of one instance that no data model declares.
class IInstanceAttributes {
  public:
    // Empties the vector, then appends every stored attribute in document order.
    virtual void AttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) = 0;
    // Reads the attribute named like the record into it.
    virtual void AttributeGet(DataCache::NamedValueVq& attribute) = 0;
    virtual void AttributesSet(const oq::rgo::Vector<DataCache::NamedValueVq>& attributes) = 0;
    virtual void AttributeSet(const DataCache::NamedValueVq& attribute) = 0;
    virtual void AttributeDelete(const oq::rgo::String& name) = 0;
    virtual void AttributesDelete(const oq::rgo::Vector<oq::rgo::String>& names) = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;

  protected:
    ~IInstanceAttributes() = default;
};

// The instances under the header's data element and the values of their attributes, inline in
// the header or in blocks of bulk files.
class IData {
  public:
    // A new instance (count 1, owned by the caller) with the source's values.
    virtual DataCache::IPluginInstanceVq* InstanceCreate(DataCache::IEntityVq* entity,
                                                         DataCache::IValueSourceVq* source) = 0;
    virtual void InstanceDelete(DataCache::IPluginInstanceVq* instance) = 0;
    virtual void AttributeValueSet(DataCache::IPluginInstanceVq* instance,
                                   DataCache::ValueRecordVq& record) = 0;
    virtual void AttributeValueReplace(DataCache::IPluginInstanceVq* instance,
                                       DataCache::ValueRecordVq& record) = 0;
    virtual std::uint64_t InstanceCountGet(DataCache::IEntityVq* entity) = 0;
    // The entity's instances in ascending id order, each a new adaptor owned by the caller.
    virtual oq::rgo::Vector<DataCache::IPluginInstanceVq*>& InstancesGet(
        oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances,
        DataCache::IEntityVq* entity) = 0;
    // Null when the model has no such entity or no instance has the id.
    virtual DataCache::IPluginInstanceVq* InstanceGet(const char16_t* entityName,
                                                      std::int32_t id) = 0;
    // The same as ValueCountGet; the caller keeps 32 bits.
    virtual std::uint64_t ValueCountGet32(DataCache::IPluginInstanceVq* instance,
                                          DataCache::IAttributeVq* attribute) = 0;
    virtual std::uint64_t ValueCountGet(DataCache::IPluginInstanceVq* instance,
                                        DataCache::IAttributeVq* attribute) = 0;
    // The values start .. start + count - 1 (0-based) into the buffer.
    virtual void AttributeValueGet(DataCache::IPluginInstanceVq* instance,
                                   DataCache::IAttributeVq* attribute, const std::int64_t* start,
                                   const std::int32_t* count, DataCache::ValueBufferVq& out) = 0;
    virtual void InstanceValuesGet(DataCache::IPluginInstanceVq* instance,
                                   DataCache::IValueSinkVq* sink) = 0;
    virtual void ValueCountSet(DataCache::IPluginInstanceVq* instance,
                               DataCache::IAttributeVq* attribute, std::uint64_t count) = 0;
    virtual bool InstanceExists(DataCache::IPluginInstanceVq* instance) = 0;
    virtual std::uint32_t Release() = 0;
    virtual std::uint32_t AddRef() = 0;
    // A new per-instance attribute object over the instance's element (count 1). It points at
    // this section's value codec without a reference: release it before the section.
    virtual IInstanceAttributes* InstanceAttributesGet(DataCache::IPluginInstanceVq* instance) = 0;

  protected:
    // Only Release deletes.
    virtual ~IData() = default;

  public:
    // The entity's instances from the start-th (0-based, ascending ids), at most count of them.
    virtual oq::rgo::Vector<DataCache::IPluginInstanceVq*>& InstancesWindowGet(
        oq::rgo::Vector<DataCache::IPluginInstanceVq*>& instances, DataCache::IEntityVq* entity,
        std::uint32_t start, std::uint32_t count) = 0;
};

}  // namespace QRV
