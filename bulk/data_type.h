// The engine's data-type codes, their sizes, byte swapping, and the checked arithmetic of byte
// positions.
#pragma once

#include <cstdint>

namespace oq::util::file::bin {

// Codes of the engine (not the host's type tags).
namespace type {
inline constexpr std::uint32_t kI8 = 1;
inline constexpr std::uint32_t kI16 = 2;
inline constexpr std::uint32_t kI32 = 3;
inline constexpr std::uint32_t kI64 = 4;
inline constexpr std::uint32_t kF32 = 5;
inline constexpr std::uint32_t kF64 = 6;
inline constexpr std::uint32_t kString = 7;
inline constexpr std::uint32_t kTimestamp = 13;
inline constexpr std::uint32_t kU16 = 14;
inline constexpr std::uint32_t kU32 = 15;
inline constexpr std::uint32_t kU64 = 16;
inline constexpr std::uint32_t kU8 = 17;
}  // namespace type

namespace byte_order {
inline constexpr std::uint32_t kDefault = 0;  // the owning file's default
inline constexpr std::uint32_t kLittle = 1;
inline constexpr std::uint32_t kBig = 2;
}  // namespace byte_order

// The size in bytes of a value of the type; -6 "Data type unknown at this method!" for the
// string type and every code outside the list.
std::uint32_t SizeOfType(std::uint32_t dataType);
// The size, or 0 for a type without one.
std::uint32_t SizeOfTypeOrZero(std::uint32_t dataType) noexcept;
// True for the codes that can be stored: 1 to 6 and 13 to 17.
bool DataTypeStorable(std::int32_t dataType) noexcept;

// Reverses the bytes of each of `count` values of `valueSize` bytes in place (a timestamp as one
// 16-byte unit).
void BytesSwap(void* buffer, std::uint64_t count, std::uint32_t valueSize) noexcept;

// Every byte of every value lies below this position: the largest file position is 2^63 - 1.
inline constexpr std::uint64_t kPositionLimit = std::uint64_t{1} << 63;

// a + b and a * b, false on overflow of 64 bits.
inline bool AddChecked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) noexcept {
    return !__builtin_add_overflow(a, b, &out);
}
inline bool MulChecked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) noexcept {
    return !__builtin_mul_overflow(a, b, &out);
}
// The end (one past the last byte) of `count` values of `size` bytes from `offset`; false when
// it passes kPositionLimit.
inline bool RangeEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t size,
                     std::uint64_t& end) noexcept {
    std::uint64_t bytes = 0;
    return MulChecked(count, size, bytes) && AddChecked(offset, bytes, end) &&
           end <= kPositionLimit;
}

// Raises -8 "Channel exceeds the largest file position!" with the raise site's stem and line.
[[noreturn]] void PositionLimitRaise(const char* stem, std::uint32_t line);

}  // namespace oq::util::file::bin
