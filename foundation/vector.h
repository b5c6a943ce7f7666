// The library's growable array: a buffer from MemAlloc, u32 sizes checked by SafeInteger.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "foundation/mem_alloc.h"
#include "foundation/safe_integer.h"

namespace oq::rgo {

// Elements need copy construction and destruction; they are copied, never moved. Every operation
// that builds a new buffer fills a temporary vector and swaps it in, so a throwing element copy
// or allocation leaves the vector as it was.
template <class T>
class Vector {
public:
    Vector() noexcept = default;

    // A buffer of exactly `capacity` elements (none for 0), size 0.
    explicit Vector(std::uint32_t capacity) {
        if (capacity == 0) return;
        SafeInteger<std::uint32_t> bytes(capacity);
        bytes.Multiply(static_cast<std::uint32_t>(sizeof(T)));
        begin = static_cast<T*>(MemAlloc(bytes.value));
        end = begin;
        capEnd = begin + capacity;
    }

    // Exact: the capacity is the source's size; an empty source gives no buffer.
    Vector(const Vector& other) : Vector(other.Size()) { CopyBack(other.begin, other.end); }

    Vector& operator=(const Vector& other) {
        Vector copy(other);
        Swap(copy);
        return *this;
    }

    ~Vector() noexcept {
        std::destroy(begin, end);
        MemFree(begin);
    }

    T* Begin() noexcept { return begin; }
    const T* Begin() const noexcept { return begin; }
    T* End() noexcept { return end; }
    const T* End() const noexcept { return end; }

    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(end - begin); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(capEnd - begin); }

    // Not tested against the size.
    T* At(std::uint32_t index) noexcept { return begin + index; }
    const T* At(std::uint32_t index) const noexcept { return begin + index; }

    // Grows to exactly n elements when n exceeds the capacity.
    void Reserve(std::uint32_t n) {
        if (n <= Capacity()) return;
        Vector grown(n);
        grown.CopyBack(begin, end);
        Swap(grown);
    }

    // Destroys the elements; the buffer stays.
    void Clear() noexcept {
        std::destroy(begin, end);
        end = begin;
    }

    // Shrinking keeps the buffer. Growing always builds a buffer of exactly n elements, even when
    // the capacity would do; `value` may be an element of this vector.
    void Resize(std::uint32_t n, const T& value = T()) {
        const std::uint32_t size = Size();
        if (n == size) return;
        if (n < size) {
            std::destroy(begin + n, end);
            end = begin + n;
            return;
        }
        Vector grown(n);
        grown.CopyBack(begin, end);
        for (std::uint32_t i = size; i < n; ++i) grown.CopyBack(&value, &value + 1);
        Swap(grown);
    }

    // `element` may be an element of this vector: on growth it is copied before the old
    // elements are destroyed.
    void PushBack(const T& element) {
        if (end != capEnd) {
            CopyBack(&element, &element + 1);
            return;
        }
        Vector grown(GrowCapacity(Capacity()));
        grown.CopyBack(begin, end);
        grown.CopyBack(&element, &element + 1);
        Swap(grown);
    }

    // Removes the element by moving the later ones down; returns the position.
    T* Erase(T* position) noexcept { return Erase(position, position + 1); }

    // Removes [first, last) by moving the later elements down; returns first.
    T* Erase(T* first, T* last) noexcept {
        static_assert(std::is_trivially_copyable_v<T>,
                      "Erase moves the elements bytewise: only for trivially copyable elements");
        if (first == last) return first;
        std::memmove(static_cast<void*>(first), static_cast<const void*>(last),
                     static_cast<std::size_t>(end - last) * sizeof(T));
        end -= last - first;
        return first;
    }

    void Swap(Vector& other) noexcept {
        std::swap(begin, other.begin);
        std::swap(end, other.end);
        std::swap(capEnd, other.capEnd);
    }

    // The capacity after a full vector grows: 2 x capacity + 1. The doubling is skipped when it
    // would overflow; the + 1 throws OutOfRange (SafeInteger, 122) at 0xFFFFFFFF.
    static std::uint32_t GrowCapacity(std::uint32_t capacity) {
        SafeInteger<std::uint32_t> grown(capacity);
        bool overflow = false;
        grown.TryDouble(overflow);
        grown.Add(1);
        return grown.value;
    }

    // The invariant check of every operation; it tests nothing.
    void CheckInvariant() const noexcept {}

private:
    // Copy-constructs [first, last) behind the elements, advancing `end` per element so that a
    // throwing copy leaves exactly the copies made to the destructor. The room must be there.
    void CopyBack(const T* first, const T* last) {
        for (; first != last; ++first) {
            ::new (static_cast<void*>(end)) T(*first);
            ++end;
        }
    }

    T* begin = nullptr;
    T* end = nullptr;
    T* capEnd = nullptr;
};

}  // namespace oq::rgo
