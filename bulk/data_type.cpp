/*
 * Holds the table of value sizes and the byte reversal that reads and writes share, along with the
 * common position error and the out-of-line parts of ChannelInfo. SizeOfTypeOrZero is the single
 * source of sizes: the throwing lookup, the storable test and the block mode test all build on it.
 */
#include "bulk/data_type.h"

#include <bit>
#include <cstring>

#include "bulk/channel_info.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"

namespace oq::util::file::bin {

// Values in memory are in the host's order, and both targets are little endian.
static_assert(std::endian::native == std::endian::little);

std::uint32_t SizeOfTypeOrZero(std::uint32_t dataType) noexcept {
    switch (dataType) {
        case type::kI8:
        case type::kU8:
            return 1;
        case type::kI16:
        case type::kU16:
            return 2;
        case type::kI32:
        case type::kU32:
        case type::kF32:
            return 4;
        case type::kI64:
        case type::kU64:
        case type::kF64:
            return 8;
        case type::kTimestamp:
            return 16;
        // A type added above needs a size that divides the 1 MiB staging buffer of
        // FileBase::WriteAt, or values would be split between pieces.
        default:
            return 0;
    }
}

std::uint32_t SizeOfType(std::uint32_t dataType) {
    const std::uint32_t size = SizeOfTypeOrZero(dataType);
    if (size == 0) {
        throw Exception(code::kTypeNotHandled, u"Data type unknown at this method!", "Channel", 48);
    }
    return size;
}

bool DataTypeStorable(std::int32_t dataType) noexcept {
    return dataType >= 0 && SizeOfTypeOrZero(static_cast<std::uint32_t>(dataType)) != 0;
}

namespace {

template <class T, class Swap>
void SwapEach(unsigned char* p, std::uint64_t count, Swap swap) noexcept {
    for (std::uint64_t i = 0; i < count; ++i, p += sizeof(T)) {
        T v;
        // Copying through a local lets p have any alignment.
        std::memcpy(&v, p, sizeof(T));
        v = swap(v);
        std::memcpy(p, &v, sizeof(T));
    }
}

}  // namespace

void BytesSwap(void* buffer, std::uint64_t count, std::uint32_t valueSize) noexcept {
    auto* p = static_cast<unsigned char*>(buffer);
    switch (valueSize) {
        case 2:
            SwapEach<std::uint16_t>(p, count, [](std::uint16_t v) { return __builtin_bswap16(v); });
            return;
        case 4:
            SwapEach<std::uint32_t>(p, count, [](std::uint32_t v) { return __builtin_bswap32(v); });
            return;
        case 8:
            SwapEach<std::uint64_t>(p, count, [](std::uint64_t v) { return __builtin_bswap64(v); });
            return;
        case 16:
            // One 128-bit unit: the swapped halves change places.
            for (std::uint64_t i = 0; i < count; ++i, p += 16) {
                std::uint64_t low;
                std::uint64_t high;
                std::memcpy(&low, p, 8);
                std::memcpy(&high, p + 8, 8);
                // For bytes 0 to 15, low becomes 7 to 0 and high 15 to 8; storing high first gives
                // 15 down to 0. Both halves are loaded before either is stored, as the first store
                // overwrites the source of low.
                low = __builtin_bswap64(low);
                high = __builtin_bswap64(high);
                std::memcpy(p, &high, 8);
                std::memcpy(p + 8, &low, 8);
            }
            return;
        default:
            // Single bytes have no order. The test also stops a size of 0, for which valueSize - 1
            // would wrap.
            if (valueSize <= 1) return;
            for (std::uint64_t i = 0; i < count; ++i, p += valueSize) {
                // The indexes walk inwards until they meet, so an odd size keeps its middle byte:
                // for 3 bytes only 0 and 2 trade places.
                for (std::uint32_t a = 0, b = valueSize - 1; a < b; ++a, --b) {
                    const unsigned char t = p[a];
                    p[a] = p[b];
                    p[b] = t;
                }
            }
    }
}

void PositionLimitRaise(const char* stem, std::uint32_t line) {
    throw Exception(code::kSizeRule, u"Channel exceeds the largest file position!", stem, line);
}

ChannelInfo::ChannelInfo(const rgo::String& fileName, std::uint32_t dataType, std::uint64_t count,
                         std::uint64_t blockOffset, std::uint64_t byteOffset,
                         std::uint64_t blockSize, std::uint32_t byteOrder)
    : count(count),
      reserved(count),
      blockOffset(blockOffset),
      byteOffset(byteOffset),
      blockSize(blockSize),
      fileName(fileName),
      dataType(dataType),
      byteOrder(byteOrder) {}

bool ChannelInfo::BlockModeIs() const noexcept {
    // Uses the lookup that does not throw, as this method is noexcept. For 8-byte values a
    // blockSize of 8 gives false and 24 gives true; with an unknown type every blockSize but 0
    // gives true.
    return blockSize != 0 && blockSize != SizeOfTypeOrZero(dataType);
}

}  // namespace oq::util::file::bin
