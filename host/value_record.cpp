/*
 * Copies and clears value records; both copy paths read the source through AttributeGet, so a
 * source without an attribute is refused there.
 */
#include "host/value_record.h"

#include "host/error_code_throw.h"

namespace DataCache {

ValueRecordVq::ValueRecordVq(IAttributeVq* attribute, std::int32_t start,
                             std::int32_t count) noexcept
    : start(start), count(count), attribute(attribute) {}

ValueRecordVq::ValueRecordVq(const ValueRecordVq& other)
    : ValueRecordVq(other.AttributeGet(), other.start, other.count) {
    // The delegated constructor has finished by now, so a throw here still runs the destructor.
    values = other.values;
}

ValueRecordVq& ValueRecordVq::operator=(const ValueRecordVq& other) {
    // This comes first because it can throw, and the record is then still unchanged.
    attribute = other.AttributeGet();
    start = other.start;
    count = other.count;
    values = other.values;
    return *this;
}

ValueRecordVq::~ValueRecordVq() {
    values.Clear();
}

IAttributeVq* ValueRecordVq::AttributeGet() const {
    if (attribute == nullptr) ErrorCodeThrow(cErrInvalidState);
    return attribute;
}

}  // namespace DataCache
