/*
 * Gives the fixed array its ways of taking values: copying through Set and SetFrom of the shared
 * base, adopting storage, or attaching storage it does not own.
 */
#include "host/value_array.h"

#include <utility>

#include "foundation/string_base.h"

namespace DataCache {

ValueArrayVq::ValueArrayVq(const ValueArrayVq& other) : ValueStorage() {
    SetFrom(other);
}

ValueArrayVq::ValueArrayVq(std::uint32_t type, std::int32_t count, void* data, bool adopt) {
    if (!adopt) {
        Set(type, data, count);
        return;
    }
    this->count = detail::CountClamp(count);
    this->type = type;
    // With a count below 1 the pointer is neither kept nor freed here, so it stays the caller's.
    if (this->count > 0) this->data = data;
}

ValueArrayVq::~ValueArrayVq() {
    if (!Writing()) Clear();
}

ValueArrayVq& ValueArrayVq::operator=(const ValueArrayVq& other) {
    SetFrom(other);
    return *this;
}

ValueArrayVq& ValueArrayVq::operator=(const oq::rgo::String& text) {
    ValueSet(text);
    return *this;
}

ValueArrayVq& ValueArrayVq::operator=(const char16_t* text) {
    ValueSet(text);
    return *this;
}

ValueArrayVq& ValueArrayVq::operator=(const char* text) {
    ValueSet(text);
    return *this;
}

void ValueArrayVq::swap(ValueArrayVq& other) noexcept {
    std::swap(data, other.data);
    std::swap(flags, other.flags);
    std::swap(type, other.type);
    std::swap(count, other.count);
}

bool ValueArrayVq::Attach(std::uint32_t type, std::int32_t count, void* data) {
    // The count doubles as the capacity, which this class does not store: its CapacitySet is
    // empty.
    return StorageAttach(type, count, data, false, count);
}

}  // namespace DataCache
