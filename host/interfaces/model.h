// The host's data model as the plugin sees it. The order of the operations is the table the host
// implements. Pointers that getters return are borrowed: no new reference, valid while the model
// lives. Failures are thrown as bare DataCache::cErrCodeVq codes.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/unknown.h"

namespace DataCache {

// {918663F1-4C71-4495-8C9A-56FC48295807}: the model's info interface, through QueryInterface.
inline constexpr GUID IID_IKorInfoVq = {0x918663F1, 0x4C71, 0x4495,
                                        {0x8C, 0x9A, 0x56, 0xFC, 0x48, 0x29, 0x58, 0x07}};

// The text BaseModelAdd passes as its second argument.
inline constexpr const char16_t* kBaseModelBits = u"64";

class IModelVq : public IUnknown {
public:
    virtual std::int32_t EntityCount() = 0;
    // Null when the index is out of range.
    virtual IEntityVq* EntityGet(std::int32_t index) = 0;
    // Throws when the model has no such entity.
    virtual IEntityVq* EntityGetByName(const char16_t* name) = 0;
    // Null when the model has no such entity.
    virtual IEntityVq* EntityFind(const char16_t* name) = 0;
    virtual IEntityVq* EntityCreate(const char16_t* name, IEntityVq* supertype,
                                    std::uint32_t redeclare) = 0;
    virtual std::int32_t EnumerationCount() = 0;
    virtual IEnumerationVq* EnumerationGet(std::int32_t index) = 0;
    virtual IEnumerationVq* EnumerationGetByName(const char16_t* name) = 0;
    virtual IEnumerationVq* EnumerationCreate(const char16_t* name) = 0;
    // Attaches the built-in base model; bits is kBaseModelBits.
    virtual void BaseModelAdd(const char16_t* uri, const char16_t* bits) = 0;
    // The model for the include, or null when the host declines it.
    virtual IModelVq* IncludeAdd(const char16_t* name, const char16_t* uri) = 0;
    virtual bool BaseModelHas(const char16_t* uri) = 0;
    virtual std::int32_t IncludedModelCount() = 0;
    virtual IModelVq* IncludedModelGet(std::int32_t index) = 0;
    virtual oq::rgo::String NamespaceUriGet() = 0;

protected:
    ~IModelVq() = default;
};

class IKorInfoVq : public IUnknown {
public:
    // The model directory, ending in a path separator.
    virtual oq::rgo::String ModelDirectoryGet() = 0;

protected:
    ~IKorInfoVq() = default;
};

}  // namespace DataCache
