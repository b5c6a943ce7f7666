// The operations that the fixed array (ValueArrayVq) and the growable buffer (ValueBufferVq)
// share. Both hold {data, flags, type, count} in that order; the buffer adds its capacity, so the
// fields live in each container and this base holds none (the containers stay standard layout).
//
// Write protocol: WriteBegin hands out writable storage and sets bit 0; while it is set, the
// getters report 0, 0 and null, Set and assignment do nothing; WriteEnd or WriteAbort end it.
// Storage is the host's (HostMemoryAlloc), released under the tag it was allocated with; storage
// the container does not own (bit 1) is only forgotten. Counts below 0 act as 0.
#pragma once

#include <cstdint>

#include "foundation/string_fwd.h"
#include "host/value_elements.h"

namespace DataCache::detail {

inline constexpr std::uint32_t kWriting = 1;   // flags bit 0: a write is in progress
inline constexpr std::uint32_t kNotOwned = 2;  // flags bit 1: the storage is not owned

// Container provides, for this base only: the fields data, flags, type and count, and
//   bool StorageFits(tag, n) const: whether the held storage can take n elements of tag;
//   void CapacitySet(n): records the elements that new storage holds.
template <class Container>
class ValueStorage {
  public:
    // The fields; 0, 0 and null while a write is in progress.
    std::uint32_t TypeGet() const noexcept;
    std::int32_t CountGet() const noexcept;
    void* DataGet() noexcept;
    const void* DataGet() const noexcept;

    // Replaces the values by a copy of `count` elements of `tag` at `data`. Tag 0 only clears;
    // tag 10 and tags above 14 change nothing. A null `data` with a positive count, or storage the
    // host refuses, leaves the container empty without a type; count 0 keeps the type. A throwing
    // string copy passes on and leaves the container empty. `data` may point into the held
    // storage.
    void Set(std::uint32_t tag, const void* data, std::int32_t count);
    // Single values of every element type (count 1 through Set); C strings as strings.
    template <class T>
    void ValueSet(const T& value) {
        Set(kQrvTagOf<T>, &value, 1);
    }
    void ValueSet(const char16_t* text);
    void ValueSet(const char* text);

    // Writable storage for `count` elements of `tag`, or null (a write already in progress, no
    // storage the container can reuse and a count below 1, or the host refusing).
    void* WriteBegin(std::uint32_t tag, std::int32_t count);
    // While writing: the count becomes n when n is smaller, and the write ends.
    void WriteEnd(std::int32_t n) noexcept;
    // While writing: Clear, and the write ends.
    void WriteAbort();
    // Releases owned storage, forgets storage that is not owned; then empty and without a type.
    // A write in progress stays in progress.
    void Clear();

    // Guarded element access: bare 23 for another tag, 14 for an index outside the count, 26
    // without storage.
    template <class T>
    const T& ElementGet(std::int32_t index = 0) const {
        return *static_cast<const T*>(
            ElementChecked(TypeGet(), DataGet(), CountGet(), index, kQrvTagOf<T>));
    }
    const oq::rgo::String& StringGet(std::int32_t index = 0) const;
    const oq::rgo::Timestamp& TimeGet(std::int32_t index = 0) const;
    IPluginInstanceVq* ReferenceGet(std::int32_t index = 0) const;
    // Element `index` of a numeric tag converted to T (f64, f32, u8, i16, i32, i64, u64, u32,
    // u16 or i8): bare 14 outside the count, 21 without storage, 23 for other tags.
    template <class T>
    T ConvertedGet(std::int32_t index = 0) const {
        return ElementConverted<T>(TypeGet(), DataGet(), CountGet(), index);
    }

    // The address of element `index` (bare 20 for a tag outside the table, 14 outside the count,
    // 26 without storage).
    void* ElementAddress(std::int32_t index);
    // Copies up to n elements from the start into constructed elements at `target`; returns the
    // number copied (bare 20 for a tag outside the table when there is anything to copy).
    std::int32_t ElementsCopyOut(void* target, std::int32_t n) const;

    // `target` becomes a copy of the n elements from index `start` (n cut to the count; cleared
    // for none): bare 65 for the container itself or while writing, 14 for a start outside
    // 0..count.
    void RangeCopy(std::int32_t start, std::int32_t n, Container& target) const;
    // Overwrites the elements from `start` with the source's, growing to start + source count:
    // bare 65 for the container itself or while writing, 14 for a start outside 0..count, 23 for
    // values of another tag, 81 when new storage is refused. An empty source changes nothing.
    void ReplaceAt(std::int32_t start, const Container& source);

    // Storage that Clear will forget instead of releasing: false while writing or when it is
    // already not owned.
    bool OwnershipRelease() noexcept;
    // For tag 9: Releases every non-null reference, then clears. Other tags are left alone.
    void ReferencesRelease();

    // Equal counts and tags and equal elements (see ElementsEqual); the tolerance of floating
    // values comes from this container's elements.
    bool IsEqual(const Container& other) const;

  protected:
    ValueStorage() = default;
    ~ValueStorage() = default;

    // Takes `data` (count elements, capacity at least count) as the held storage.
    bool StorageAttach(std::uint32_t tag, std::int32_t count, void* data, bool owned,
                       std::int32_t capacity);
    bool Writing() const noexcept { return (Self().flags & kWriting) != 0; }
    // Set from what the other container's getters show; nothing for itself or while writing.
    void SetFrom(const Container& other);

  private:
    Container& Self() noexcept { return static_cast<Container&>(*this); }
    const Container& Self() const noexcept { return static_cast<const Container&>(*this); }
    // Frees the held storage and takes `storage` of n elements of tag, owned.
    void StorageTake(std::uint32_t tag, void* storage, std::int32_t n);
};

}  // namespace DataCache::detail
