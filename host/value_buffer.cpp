/*
 * Adds to the shared storage base what a growable buffer needs: a capacity that may exceed the
 * count, shortening in place, and an exchange of storage with the fixed array.
 */
#include "host/value_buffer.h"

#include <utility>

#include "foundation/string_base.h"
#include "host/error_code_throw.h"
#include "host/value_array.h"

namespace DataCache {

ValueBufferVq::ValueBufferVq(std::uint32_t type, const void* data, std::int32_t count) {
    Set(type, data, count);
}

ValueBufferVq::ValueBufferVq(std::uint32_t type, std::int32_t count, void* data, bool owned,
                             std::int32_t capacity) {
    Attach(type, count, data, owned, capacity);
}

ValueBufferVq::ValueBufferVq(const ValueBufferVq& other) : ValueStorage() {
    SetFrom(other);
}

ValueBufferVq::~ValueBufferVq() {
    Clear();
}

ValueBufferVq& ValueBufferVq::operator=(const ValueBufferVq& other) {
    SetFrom(other);
    return *this;
}

ValueBufferVq& ValueBufferVq::operator=(const oq::rgo::String& text) {
    ValueSet(text);
    return *this;
}

void ValueBufferVq::Truncate(std::int32_t n) {
    if (Writing()) ErrorCodeThrow(cErrInternal);
    n = detail::CountClamp(n);
    // Only ever shortens: with count 5, n = 8 leaves 5 and n = -2 gives 0. Storage and capacity
    // stay, so the room can be reused.
    if (n < count) count = n;
}

void ValueBufferVq::Swap(ValueArrayVq& array) noexcept {
    std::swap(data, array.data);
    std::swap(flags, array.flags);
    std::swap(type, array.type);
    std::swap(count, array.count);
    // The array records no capacity, so its count is the only room known to exist behind the
    // pointer taken over.
    capacity = count;
}

bool ValueBufferVq::Attach(std::uint32_t type, std::int32_t count, void* data, bool owned,
                           std::int32_t capacity) {
    return StorageAttach(type, count, data, owned, capacity);
}

}  // namespace DataCache
