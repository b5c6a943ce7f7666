// A sink that records every call in order: the attribute's or instance attribute's name with
// the values swapped out of the caller's array. It releases the references (tag 9) it received
// when it is cleared or destroyed. A switch throws a bare code at the k-th call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/string_base.h"
#include "host/interfaces/value_sink.h"
#include "host/value_array.h"
#include "testhost/counted.h"

namespace testhost {

class ValueSink final : public Counted<DataCache::IValueSinkVq> {
public:
    enum class Kind { AttributeValues, InstanceAttribute, InstanceAttributesBegin };
    struct Call {
        Kind kind;
        oq::rgo::String name;  // empty for InstanceAttributesBegin
        DataCache::ValueArrayVq values;
    };

    ValueSink() = default;
    ValueSink(const ValueSink&) = delete;
    ValueSink& operator=(const ValueSink&) = delete;
    ~ValueSink();

    void AttributeValuesPut(DataCache::IAttributeVq* attribute,
                            DataCache::ValueArrayVq& values) override;
    void InstanceAttributePut(const char16_t* name, DataCache::ValueArrayVq& values) override;
    void InstanceAttributesBegin() override;

    // The k-th call from now (1: the next) throws code; 0 switches it off.
    void ThrowAt(std::uint32_t k, std::uint32_t code) noexcept;
    const std::vector<std::unique_ptr<Call>>& CallsGet() const noexcept { return calls_; }
    // Releases the references received and forgets the calls.
    void Clear() noexcept;

private:
    Call& Record(Kind kind);

    std::vector<std::unique_ptr<Call>> calls_;
    std::uint32_t throwAt_ = 0;
    std::uint32_t throwCode_ = 0;
};

}  // namespace testhost
