// The plugin object as the host sees it: one object with three faces. IInterface opens, creates
// and saves one file set and serves its instances and values; IInfo names the file; the 64-bit
// face reads value counts and windows past 32 bits. The order of the operations in each table is
// part of the contract with the host.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"
#include "host/interfaces/value_fwd.h"

namespace DataCache {

class IPluginInstanceVq;
class IValueSourceVq;
class IValueSinkVq;

namespace plugin {

// {2D21E783-F615-4118-A49E-127B36D7CA49}
inline constexpr GUID IID_IInterface = {
    0x2D21E783, 0xF615, 0x4118, {0xA4, 0x9E, 0x12, 0x7B, 0x36, 0xD7, 0xCA, 0x49}};
// {82DEFC90-03F1-4406-9085-08BA41A65E2C}
inline constexpr GUID IID_IInfo = {
    0x82DEFC90, 0x03F1, 0x4406, {0x90, 0x85, 0x08, 0xBA, 0x41, 0xA6, 0x5E, 0x2C}};
// {544C6D53-954C-4C7B-8223-1BD47A1914BB}
inline constexpr GUID IID_IAccess64bitValue = {
    0x544C6D53, 0x954C, 0x4C7B, {0x82, 0x23, 0x1B, 0xD4, 0x7A, 0x19, 0x14, 0xBB}};

// Every operation reports a failure by throwing: a DataCache::ToIntMsgVq (code and text) or a
// bare DataCache::cErrCodeVq. ReservedN sits in slot N (0-based) and does nothing.
class IInterface : public IUnknown {
  public:
    // Reads one open-parameter text: a bare header path or parameter elements.
    virtual void ParameterSet(const oq::rgo::String& parameters) = 0;
    virtual void Reserved4() = 0;
    // "serialize" is replaced by the header as text; any other command is left as it is.
    virtual void CommandExecute(oq::rgo::String& command) = 0;
    // Opens the header named by the parameters, reading its model into `model`.
    virtual void FileOpen(IModelVq* model) = 0;
    // A new header from `model` (or from the model the parameters name).
    virtual void FileCreate(IModelVq* model) = 0;
    virtual void FileSave() = 0;
    virtual std::int32_t Reserved9(void* unused) = 0;
    // 0, 1, 3, 4, 6: true; 2: the open set may be changed; anything else false.
    virtual bool CapabilityGet(const std::int32_t* capability) = 0;
    virtual std::uint32_t InstanceCountGet(IEntityVq* entity) = 0;
    // The instances start .. start + count - 1 (0-based) of the entity, as instance references.
    virtual void InstancesGet(IEntityVq* entity, void* unused, const std::int32_t* start,
                              const std::int32_t* count, ValueArrayVq& instances) = 0;
    // The new instance (owned by the caller) goes to *instance.
    virtual void InstanceCreate(IEntityVq* entity, IValueSourceVq* source,
                                IPluginInstanceVq** instance) = 0;
    virtual void InstanceDelete(IPluginInstanceVq* instance) = 0;
    virtual bool InstanceExists(IPluginInstanceVq* instance) = 0;
    virtual std::uint32_t ValueCountGet(IPluginInstanceVq* instance, IAttributeVq* attribute) = 0;
    // The window of the record (its start 1-based) into the record's values.
    virtual void AttributeValueGet(IPluginInstanceVq* instance, ValueRecordVq& record) = 0;
    virtual void AttributeValueSet(IPluginInstanceVq* instance, ValueRecordVq& record) = 0;
    virtual void InstanceValuesSet(IPluginInstanceVq* instance, IValueSourceVq* source) = 0;
    virtual void InstanceValuesGet(IPluginInstanceVq* instance, IValueSinkVq* sink) = 0;
    virtual void ValueCountSet(IPluginInstanceVq* instance, IAttributeVq* attribute,
                               const std::uint32_t* count) = 0;
    virtual void InstanceAttributeSet(IPluginInstanceVq* instance,
                                      const NamedValueVq& attribute) = 0;
    virtual void InstanceAttributeGet(IPluginInstanceVq* instance, NamedValueVq& attribute) = 0;
    virtual void InstanceAttributesGet(IPluginInstanceVq* instance,
                                       oq::rgo::Vector<NamedValueVq>& attributes) = 0;
    virtual void InstanceAttributesSet(IPluginInstanceVq* instance,
                                       const oq::rgo::Vector<NamedValueVq>& attributes) = 0;
    virtual void InstanceAttributeDelete(IPluginInstanceVq* instance,
                                         const oq::rgo::String& name) = 0;
    virtual void Reserved27() = 0;
    virtual void Reserved28(void* unused) = 0;
    // "<id> <entity name>"; key "" and bare 16 for an instance of an entity of kind 1.
    virtual void InstanceKeyGet(IPluginInstanceVq* instance, oq::rgo::String& key) = 0;
    // The instance of a key made by InstanceKeyGet (owned by the caller) goes to *instance.
    virtual void InstanceByKeyGet(const oq::rgo::String& key, IPluginInstanceVq** instance) = 0;

  protected:
    ~IInterface() = default;
};

class IInfo : public IUnknown {
  public:
    // The header's file name with extension, and its full path.
    virtual void FileNameGet(oq::rgo::String& name, oq::rgo::String& path) = 0;
    // The full header path.
    virtual oq::rgo::String& NiceDescriptionGet(oq::rgo::String& text, void* unused) = 0;
    virtual oq::rgo::String& FilePathGet(oq::rgo::String& path) = 0;

  protected:
    ~IInfo() = default;
};

class IAccess64bitValue : public IUnknown {
  public:
    virtual std::uint64_t ValueCountGet64(IPluginInstanceVq* instance, IAttributeVq* attribute) = 0;
    // The values *start .. *start + *count - 1 (0-based); a count above 0x7FFFFFFF reads all
    // that remain.
    virtual void AttributeValueGet64(IPluginInstanceVq* instance, IAttributeVq* attribute,
                                     const std::int64_t* start, const std::int64_t* count,
                                     ValueBufferVq& values) = 0;

  protected:
    ~IAccess64bitValue() = default;
};

}  // namespace plugin
}  // namespace DataCache
