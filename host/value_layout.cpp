// The layouts the host defines for the value records, checked at compile time.
#include <cstddef>
#include <type_traits>

#include "foundation/string_base.h"
#include "foundation/timestamp.h"
#include "host/named_value.h"
#include "host/value_array.h"
#include "host/value_buffer.h"
#include "host/value_guard.h"
#include "host/value_record.h"

namespace DataCache {

// ValueRecordVq names this struct as a friend, so offsetof can reach its private fields from
// inside this body. The checks run when the body is compiled, and no object of the struct is
// needed.
struct ValueLayout {
    // kSizes in value_tables.cpp repeats these sizes, 24 for tag 8 and 16 for tag 7, and byte
    // offsets are computed from it, so the two places must change together.
    static_assert(sizeof(oq::rgo::StringBase<char16_t>) == 24);
    static_assert(sizeof(oq::rgo::Timestamp) == 16);

    static_assert(std::is_standard_layout_v<ValueArrayVq>);
    static_assert(sizeof(ValueArrayVq) == 24);
    static_assert(offsetof(ValueArrayVq, data) == 0);
    static_assert(offsetof(ValueArrayVq, flags) == 8);
    static_assert(offsetof(ValueArrayVq, type) == 12);
    static_assert(offsetof(ValueArrayVq, count) == 16);

    static_assert(std::is_standard_layout_v<ValueBufferVq>);
    static_assert(sizeof(ValueBufferVq) == 24);
    static_assert(offsetof(ValueBufferVq, data) == 0);
    static_assert(offsetof(ValueBufferVq, flags) == 8);
    static_assert(offsetof(ValueBufferVq, type) == 12);
    static_assert(offsetof(ValueBufferVq, count) == 16);
    // The capacity fills bytes 20 to 23, which are tail padding in ValueArrayVq, so both
    // containers stay at 24 bytes.
    static_assert(offsetof(ValueBufferVq, capacity) == 20);

    static_assert(std::is_standard_layout_v<ValueRecordVq>);
    static_assert(sizeof(ValueRecordVq) == 40);
    static_assert(offsetof(ValueRecordVq, values) == 0);
    static_assert(offsetof(ValueRecordVq, start) == 24);
    static_assert(offsetof(ValueRecordVq, count) == 28);
    static_assert(offsetof(ValueRecordVq, attribute) == 32);

    static_assert(std::is_standard_layout_v<NamedValueVq>);
    static_assert(sizeof(NamedValueVq) == 56);
    static_assert(offsetof(NamedValueVq, value) == 0);
    static_assert(offsetof(NamedValueVq, first) == 24);
    static_assert(offsetof(NamedValueVq, second) == 28);
    static_assert(offsetof(NamedValueVq, name) == 32);

    // Standard layout holds only while the derived guards add no data members, since the fields
    // already live in WriteGuard.
    static_assert(std::is_standard_layout_v<ValueArrayGuard>);
    static_assert(std::is_standard_layout_v<ValueBufferGuard>);
    static_assert(sizeof(ValueArrayGuard) == 24 && sizeof(ValueBufferGuard) == 24);
};

}  // namespace DataCache
