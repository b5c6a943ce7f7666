/*
 * Implements storage handling once for both containers, reaching the fields of the derived
 * container through Self. New values arrive either by copy, through Set, or by a write that
 * WriteBegin opens and WriteEnd or WriteAbort closes. Both reuse the held storage when StorageFits
 * allows it and otherwise hand a new block to StorageTake. Replaced storage goes through Clear,
 * which uses the type and flags fields to decide how to let it go, so these must describe the held
 * block at all times.
 */
#include "host/value_storage.h"

#include "foundation/string_base.h"
#include "foundation/timestamp.h"
#include "host/error_code_throw.h"
#include "host/host_object.h"
#include "host/value_array.h"
#include "host/value_buffer.h"

namespace DataCache::detail {

template <class C>
std::uint32_t ValueStorage<C>::TypeGet() const noexcept {
    // A container being written thus looks empty to the methods built on the getters, such as
    // ElementsCopyOut and ReferencesRelease, which need no check of their own.
    return Writing() ? 0 : Self().type;
}

template <class C>
std::int32_t ValueStorage<C>::CountGet() const noexcept {
    return Writing() ? 0 : Self().count;
}

template <class C>
void* ValueStorage<C>::DataGet() noexcept {
    return Writing() ? nullptr : Self().data;
}

template <class C>
const void* ValueStorage<C>::DataGet() const noexcept {
    return Writing() ? nullptr : Self().data;
}

template <class C>
void ValueStorage<C>::Set(std::uint32_t tag, const void* data, std::int32_t count) {
    C& self = Self();
    if (Writing() || (tag != kQrvNone && !IsValueTag(tag))) return;
    if (tag == kQrvNone) {
        Clear();
        return;
    }
    const std::int32_t n = CountClamp(count);
    if (n > 0 && data == nullptr) {
        Clear();
        return;
    }
    // This path leaves the type field alone, so it relies on StorageFits accepting only storage
    // already held under this tag.
    if (self.StorageFits(tag, n)) {
        try {
            ElementsCopy(tag, self.data, data, n);
        } catch (...) {
            // Some elements may already be overwritten, so the old values cannot be kept.
            Clear();
            throw;
        }
        self.count = n;
        return;
    }
    // Nothing is allocated for zero elements; the container keeps the tag with null data.
    if (n == 0) {
        Clear();
        self.type = tag;
        return;
    }
    // The copy is made before the old storage goes, since `data` may lie in it.
    void* storage;
    try {
        storage = StorageCopy(tag, data, n);
    } catch (...) {
        Clear();
        throw;
    }
    if (storage == nullptr) {
        Clear();
        return;
    }
    StorageTake(tag, storage, n);
}

template <class C>
void ValueStorage<C>::SetFrom(const C& other) {
    // A source that is being written shows tag 0, so Set clears this container instead of copying
    // half-written values.
    if (&other != &Self()) Set(other.TypeGet(), other.DataGet(), other.CountGet());
}

template <class C>
void ValueStorage<C>::ValueSet(const char16_t* text) {
    // The conversion makes the template overload pick the string tag. Set copies the element, so
    // the local string may end with this call.
    const oq::rgo::String value(text);
    ValueSet(value);
}

template <class C>
void ValueStorage<C>::ValueSet(const char* text) {
    const oq::rgo::String value(text);
    ValueSet(value);
}

template <class C>
void* ValueStorage<C>::WriteBegin(std::uint32_t tag, std::int32_t count) {
    C& self = Self();
    if (Writing() || !IsValueTag(tag)) return nullptr;
    const std::int32_t n = CountClamp(count);
    if (self.StorageFits(tag, n)) {
        // The count is the upper limit that WriteEnd later applies.
        self.count = n;
    } else {
        if (n < 1) return nullptr;
        // Allocating before the old storage is released means a refusal returns null with the old
        // values intact.
        void* storage = HostMemoryAlloc(tag, n);
        if (storage == nullptr) return nullptr;
        StorageTake(tag, storage, n);
    }
    // The bit is set only once storage is ready, so after a null return no write is open and
    // WriteEnd and WriteAbort do nothing.
    self.flags |= kWriting;
    return self.data;
}

template <class C>
void ValueStorage<C>::WriteEnd(std::int32_t n) noexcept {
    C& self = Self();
    if (!Writing()) return;
    n = CountClamp(n);
    // The count can only shrink: after a WriteBegin for 10 elements, 4 gives 4, 12 leaves 10 and
    // -1 gives 0.
    if (n < self.count) self.count = n;
    self.flags &= ~kWriting;
}

template <class C>
void ValueStorage<C>::WriteAbort() {
    if (!Writing()) return;
    Clear();
    // Clear keeps bit 0, so it has to be dropped here; otherwise Set and WriteBegin would go on
    // refusing.
    Self().flags &= ~kWriting;
}

template <class C>
void ValueStorage<C>::Clear() {
    C& self = Self();
    // The pointer, tag and ownership are saved first because the free below needs them after the
    // fields are reset. The container is therefore already empty when HostMemoryFree runs.
    void* storage = self.data;
    const std::uint32_t tag = self.type;
    const bool owned = (self.flags & kNotOwned) == 0;
    self.data = nullptr;
    // Dropping this bit makes the next block count as owned; StorageTake relies on it and sets no
    // flag itself.
    self.flags &= ~kNotOwned;
    self.type = kQrvNone;
    self.count = 0;
    self.CapacitySet(0);
    if (storage != nullptr && owned) HostMemoryFree(tag, storage);
}

template <class C>
const oq::rgo::String& ValueStorage<C>::StringGet(std::int32_t index) const {
    return ElementGet<oq::rgo::String>(index);
}

template <class C>
const oq::rgo::Timestamp& ValueStorage<C>::TimeGet(std::int32_t index) const {
    return ElementGet<oq::rgo::Timestamp>(index);
}

template <class C>
IPluginInstanceVq* ValueStorage<C>::ReferenceGet(std::int32_t index) const {
    return ElementGet<IPluginInstanceVq*>(index);
}

template <class C>
void* ValueStorage<C>::ElementAddress(std::int32_t index) {
    return detail::ElementAddress(TypeGet(), DataGet(), CountGet(), index);
}

template <class C>
std::int32_t ValueStorage<C>::ElementsCopyOut(void* target, std::int32_t n) const {
    // A positive count does not prove there is storage, since StorageAttach takes its pointer
    // unchecked.
    const std::int32_t available = DataGet() == nullptr ? 0 : CountGet();
    n = CountClamp(n) < available ? CountClamp(n) : available;
    if (n == 0) return 0;
    if (!IsValueTag(TypeGet())) ErrorCodeThrow(cErrUnsupportedType);
    ElementsCopy(TypeGet(), target, DataGet(), n);
    return n;
}

template <class C>
void ValueStorage<C>::RangeCopy(std::int32_t start, std::int32_t n, C& target) const {
    if (&target == &Self() || Writing()) ErrorCodeThrow(cErrInternal);
    const std::int32_t count = CountGet();
    if (start < 0 || start > count) ErrorCodeThrow(cErrOutOfRange);
    // With 5 elements, start 3 and n 10 give 2. A start equal to the count is valid and leaves 0,
    // which clears the target.
    n = CountClamp(n) < count - start ? CountClamp(n) : count - start;
    if (n == 0 || DataGet() == nullptr) {
        target.Set(kQrvNone, nullptr, 0);  // clears, unless the target is being written
        return;
    }
    // The offset is in bytes: start 3 of tag 6, at 8 bytes each, begins at byte 24.
    target.Set(TypeGet(),
               static_cast<const unsigned char*>(DataGet()) +
                   std::size_t{QrvDataTypeByteSize(TypeGet())} * start,
               n);
}

template <class C>
void ValueStorage<C>::ReplaceAt(std::int32_t start, const C& source) {
    C& self = Self();
    if (&source == &self || Writing()) ErrorCodeThrow(cErrInternal);
    if (start < 0 || start > self.count) ErrorCodeThrow(cErrOutOfRange);
    const std::int32_t added = source.CountGet();
    const std::uint32_t tag = source.TypeGet();
    if (added == 0 || source.DataGet() == nullptr) return;
    if (self.count > 0 && self.data != nullptr && self.type != tag) {
        ErrorCodeThrow(cErrWrongType);
    }
    const std::int32_t end = start + added;
    // With 5 elements, 3 added at start 4 end at 7, so the count grows to 7; 2 added at start 1
    // end at 3 and it stays 5. As start is at most the count, no gap can arise.
    const std::int32_t n = end > self.count ? end : self.count;
    const std::size_t offset = std::size_t{QrvDataTypeByteSize(tag)} * start;
    if (self.data != nullptr && self.StorageFits(tag, n)) {
        ElementsCopy(tag, static_cast<unsigned char*>(self.data) + offset, source.DataGet(), added);
        self.count = n;
        return;
    }
    void* storage = HostMemoryAlloc(tag, n);
    if (storage == nullptr) ErrorCodeThrow(cErrOutOfMemory);
    try {
        // The old elements go in first so that the source's overwrite them. The held storage is
        // untouched until StorageTake, so a throw here leaves the container as it was.
        if (self.data != nullptr) ElementsCopy(tag, storage, self.data, self.count);
        ElementsCopy(tag, static_cast<unsigned char*>(storage) + offset, source.DataGet(), added);
    } catch (...) {
        HostMemoryFree(tag, storage);
        throw;
    }
    StorageTake(tag, storage, n);
}

template <class C>
bool ValueStorage<C>::OwnershipRelease() noexcept {
    C& self = Self();
    if (Writing() || (self.flags & kNotOwned) != 0) return false;
    // Only the flag changes: the container still reads the storage, and freeing it becomes the
    // caller's task.
    self.flags |= kNotOwned;
    return true;
}

template <class C>
void ValueStorage<C>::ReferencesRelease() {
    if (TypeGet() != kQrvReference) return;
    detail::ReferencesRelease(DataGet(), DataGet() == nullptr ? 0 : CountGet());
    // Clearing keeps the released pointers from being read or released again.
    Clear();
}

template <class C>
bool ValueStorage<C>::IsEqual(const C& other) const {
    if (&other == &Self()) return true;
    const std::uint32_t tag = TypeGet();
    // Tags are compared even when both are empty, so two empty containers of different types are
    // unequal.
    if (CountGet() != other.CountGet() || tag != other.TypeGet()) return false;
    if (CountGet() == 0) return true;
    if (!IsValueTag(tag)) return false;
    return ElementsEqual(tag, DataGet(), other.DataGet(), CountGet());
}

template <class C>
bool ValueStorage<C>::StorageAttach(std::uint32_t tag, std::int32_t count, void* data, bool owned,
                                    std::int32_t capacity) {
    C& self = Self();
    if (Writing() || !IsValueTag(tag)) return false;
    // Owned storage is freed here, so `data` must not point into it.
    Clear();
    const std::int32_t n = CountClamp(count);
    self.data = data;
    self.flags = owned ? 0 : kNotOwned;
    self.type = tag;
    self.count = n;
    // The capacity never falls below the count: count 5 with capacity 3 records 5.
    self.CapacitySet(capacity > n ? capacity : n);
    return true;
}

template <class C>
void ValueStorage<C>::StorageTake(std::uint32_t tag, void* storage, std::int32_t n) {
    C& self = Self();
    Clear();
    self.data = storage;
    self.type = tag;
    self.count = n;
    self.CapacitySet(n);
}

// The member bodies are visible only in this file, so another container type needs its own
// instantiation here.
template class ValueStorage<ValueArrayVq>;
template class ValueStorage<ValueBufferVq>;

}  // namespace DataCache::detail
