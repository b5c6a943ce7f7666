// A scripted source of one instance's values. ValueNext answers the scripted records in order,
// each once, and hands the receiver the script's own storage of its values (no copy);
// the instance-attribute calls answer copies of the scripted vectors. Every call is logged, and
// a switch throws a bare code at the k-th call. References (tag 9) handed out carry one new
// reference per element, which the receiver owns; the script itself holds none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vector.h"
#include "host/interfaces/model_fwd.h"
#include "host/interfaces/value_source.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "testhost/counted.h"

namespace testhost {

class ValueSource final : public Counted<DataCache::IValueSourceVq> {
  public:
    ValueSource() = default;
    ValueSource(const ValueSource&) = delete;
    ValueSource& operator=(const ValueSource&) = delete;
    ~ValueSource() = default;

    std::int32_t ValueNext(DataCache::ValueRecordVq& record) override;
    void InstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    void NewInstanceAttributesGet(oq::rgo::Vector<DataCache::NamedValueVq>& attributes) override;
    std::int32_t NewInstanceAttributesEnd() override;

    // The script. The values are copied (host memory).
    ValueSource& RecordAdd(DataCache::IAttributeVq* attribute, std::int32_t start,
                           std::int32_t count, const DataCache::ValueArrayVq& values);
    ValueSource& InstanceAttributeAdd(const char16_t* name, const DataCache::ValueArrayVq& value);
    ValueSource& NewInstanceAttributeAdd(const char16_t* name,
                                         const DataCache::ValueArrayVq& value);
    // The k-th call from now (1: the next) throws code; 0 switches it off.
    void ThrowAt(std::uint32_t k, std::uint32_t code) noexcept;

    // The calls made, by operation name, in order.
    const std::vector<std::string>& CallsGet() const noexcept { return calls_; }

  private:
    struct Record {
        DataCache::IAttributeVq* attribute;
        std::int32_t start;
        std::int32_t count;
        DataCache::ValueArrayVq values;
    };
    void Call(const char* name);

    std::vector<std::unique_ptr<Record>> records_;
    std::size_t next_ = 0;
    oq::rgo::Vector<DataCache::NamedValueVq> attributes_;
    oq::rgo::Vector<DataCache::NamedValueVq> newAttributes_;
    std::vector<std::string> calls_;
    std::uint32_t throwAt_ = 0;
    std::uint32_t throwCode_ = 0;
};

// Adds one reference to every element of a tag-9 array; other arrays are left alone.
void ReferencesAddRef(const DataCache::ValueArrayVq& values);

}  // namespace testhost
