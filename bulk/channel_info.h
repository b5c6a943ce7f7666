// The layout record of one channel: where its values lie in which member file, and how.
#pragma once

#include <cstdint>

#include "foundation/string_base.h"

namespace oq::util::file::bin {

// Value i (0-based, s = the value size, k = valuesPerScan) lies at
//   byteOffset + i * s                                           when blockSize is 0,
//   byteOffset + blockOffset + i * blockSize                     when k is 1,
//   byteOffset + blockOffset + (i / k) * blockSize + (i % k) * s otherwise.
struct ChannelInfo {
    ChannelInfo() = default;
    // A contiguous record with reserved = count, valuesPerScan 1 and fixedSize 1.
    ChannelInfo(const rgo::String& fileName, std::uint32_t dataType, std::uint64_t count,
                std::uint64_t blockOffset, std::uint64_t byteOffset, std::uint64_t blockSize,
                std::uint32_t byteOrder);

    void Set(std::uint64_t newCount, std::uint64_t newReserved, std::uint64_t newByteOffset,
             std::uint64_t newBlockSize) {
        count = newCount;
        reserved = newReserved;
        byteOffset = newByteOffset;
        blockSize = newBlockSize;
    }
    // True when blockSize is neither 0 nor the value size (an unknown type counts as size 0).
    bool BlockModeIs() const noexcept;

    std::uint64_t count = 0;
    std::uint64_t reserved = 0;
    std::uint64_t blockOffset = 0;
    std::uint64_t byteOffset = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t valuesPerScan = 1;
    rgo::String fileName;
    std::uint32_t dataType = 0;
    std::uint32_t byteOrder = 0;  // 1 little endian, 2 big endian
    std::uint8_t fixedSize = 1;   // 0: the count follows from the member file's size
};

}  // namespace oq::util::file::bin
