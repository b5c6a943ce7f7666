// The serialised record of strings, and the cursor functions it is written with.
#include "foundation/string_serial.h"

#include <algorithm>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/safe_integer.h"
#include "foundation/string_base.h"
#include "foundation/utf8.h"

namespace oq::rgo {

namespace {

// The order test comes first so that the difference is not negative when cast to unsigned.
// Comparing the distance in 64 bits avoids forming cursor + n, which could lie outside the buffer.
bool HasRoom(const std::uint8_t* cursor, const std::uint8_t* limit, std::uint32_t n) {
    return cursor <= limit && static_cast<std::uint64_t>(limit - cursor) >= n;
}

// A position at or past the limit gives false; without that test std::find would run on beyond the
// range.
template <class Unit>
bool ContainsZero(const Unit* position, const Unit* limit) {
    return position < limit && std::find(position, limit, Unit(0)) != limit;
}

}  // namespace

// ---- cursor functions

std::uint32_t FlattenRoom(const std::uint8_t* cursor, const std::uint8_t* limit,
                          std::uint32_t n) {
    if (!HasRoom(cursor, limit, n)) throw exception::BufferOverflow();
    return n;
}

std::uint32_t UnflattenRoom(const std::uint8_t* cursor, const std::uint8_t* limit,
                            std::uint32_t n) {
    if (!HasRoom(cursor, limit, n)) throw exception::DeserializationError();
    return n;
}

// The room check throws before anything is written or the cursor moves, so a failed call leaves
// both as they were.
void FlattenBytes(std::uint8_t*& cursor, const std::uint8_t* limit, const void* bytes,
                  std::uint32_t count) {
    FlattenRoom(cursor, limit, count);
    // memcpy requires valid pointers even for zero bytes, so an empty run skips it and may come
    // with a null pointer.
    if (count != 0) std::memcpy(cursor, bytes, count);
    cursor += count;
}

void FlattenU32(std::uint8_t*& cursor, const std::uint8_t* limit, std::uint32_t value) {
    // Lowest byte first whatever the machine's byte order: 0x01020304 is written as 04 03 02 01.
    // UnflattenU32 reads the same order.
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    FlattenBytes(cursor, limit, bytes, 4);
}

void FlattenByte(std::uint8_t*& cursor, const std::uint8_t* limit, std::uint8_t value) {
    FlattenBytes(cursor, limit, &value, 1);
}

void UnflattenBytes(const std::uint8_t*& cursor, const std::uint8_t* limit, void* bytes,
                    std::uint32_t count) {
    UnflattenRoom(cursor, limit, count);
    if (count != 0) std::memcpy(bytes, cursor, count);
    cursor += count;
}

std::uint32_t UnflattenU32(const std::uint8_t*& cursor, const std::uint8_t* limit) {
    std::uint8_t bytes[4];
    UnflattenBytes(cursor, limit, bytes, 4);
    // Each byte is widened to unsigned before its shift; a plain byte would be promoted to int,
    // where a top byte of 0x80 or more shifted by 24 reaches the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool ContainsZeroUnit(const char* position, const char* limit) {
    return ContainsZero(position, limit);
}

bool ContainsZeroUnit(const char16_t* position, const char16_t* limit) {
    return ContainsZero(position, limit);
}

// ---- the string's record

template <class Unit, class Locale>
std::uint32_t StringBase<Unit, Locale>::FlattenedSize() const {
    if constexpr (kWide) {
        // At most 0xFFFFFFFB bytes of text, so that the record's size fits u32.
        return 4 + static_cast<std::uint32_t>(Utf8Length(begin, end, 0xFFFFFFFBu));
    } else {
        // The 5 covers the four count bytes and the closing 0: "abc" takes 3 + 5 = 8 bytes. A sum
        // beyond u32 is reported as 0xFFFFFFFF instead of wrapping to a small size.
        bool overflow = false;
        SafeInteger<std::uint32_t> size(Length());
        size.TryAdd(5, overflow);
        return overflow ? 0xFFFFFFFFu : size.Value();
    }
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::Flatten(std::uint8_t*& cursor, const std::uint8_t* limit) const {
    // Writing goes through a copy of the cursor, and room for the whole record is checked up
    // front, so a record that does not fit leaves no partial output.
    std::uint8_t* at = cursor;
    const std::uint32_t size = FlattenRoom(at, limit, FlattenedSize());
    if constexpr (kWide) {
        const std::uint32_t count = size - 4;
        FlattenU32(at, limit, count);
        // The temporary returned by WideToUtf8 lives until the end of this statement, long enough
        // for the copy.
        FlattenBytes(at, limit, WideToUtf8(begin, end).get(), count);
    } else {
        // size - 4 is length + 1 here, so the count includes the closing 0: "abc" stores 4.
        FlattenU32(at, limit, size - 4);
        FlattenBytes(at, limit, begin, Length());
        FlattenByte(at, limit, 0);
    }
    cursor = at;
}

template <class Unit, class Locale>
void StringBase<Unit, Locale>::Unflatten(const std::uint8_t*& cursor, const std::uint8_t* limit) {
    const std::uint8_t* at = cursor;
    const std::uint32_t count = UnflattenU32(at, limit);
    // Checks the claimed count against the remaining input before anything is read or allocated
    // from it. It does not move the cursor, so at stays on the first text byte.
    UnflattenRoom(at, limit, count);
    const char* bytes = reinterpret_cast<const char*>(at);
    if constexpr (kWide) {
        if (count == 0) {
            KeepOrFit(0);
            end = begin;
            *end = 0;
        } else {
            const std::uint32_t length = Utf16Length(bytes, count);
            // The conversion is finished before KeepOrFit touches the present buffer.
            const auto units = Utf8ToWide(bytes, count);
            KeepOrFit(length);
            // length + 1 takes the terminator along, so the converted text must have a 0 at
            // units[length].
            std::char_traits<char16_t>::copy(begin, units.get(), length + 1);
            // KeepOrFit may change the buffer, so end is derived from begin afterwards.
            end = begin + length;
        }
    } else {
        // Testing for zero first keeps count - 1 from wrapping. A valid record holds at least its
        // closing 0, so an empty string has count 1.
        if (count == 0 || bytes[count - 1] != 0) {
            OQ_THROW(exception::DeserializationError(), "StringBase", 1454);
        }
        KeepOrFit(count - 1);
        // Copies the closing 0 too, which becomes the terminator: count 4 for "abc" gives length
        // 3.
        std::memcpy(begin, bytes, count);
        end = begin + (count - 1);
    }
    // Reached only when nothing threw, so a rejected record leaves the caller's cursor at its
    // start.
    cursor = at + count;
}

// Emits the three record members for each string type, as the extern declarations in the header
// require.
#define OQ_INSTANTIATE_SERIAL(S)                                                        \
    template std::uint32_t S::FlattenedSize() const;                                    \
    template void S::Flatten(std::uint8_t*&, const std::uint8_t*) const;                \
    template void S::Unflatten(const std::uint8_t*&, const std::uint8_t*)

OQ_INSTANTIATE_SERIAL(String);
OQ_INSTANTIATE_SERIAL(StringA);
OQ_INSTANTIATE_SERIAL(StringAscii);

#undef OQ_INSTANTIATE_SERIAL

}  // namespace oq::rgo
