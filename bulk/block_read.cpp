#include "bulk/block_read.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "bulk/data_type.h"
#include "bulk/transfer.h"
#include "foundation/file_codes.h"
#include "foundation/file_exception.h"

namespace oq::util::file::bin {
namespace {

constexpr std::uint64_t kDirectSpan = 1048576;  // 1 MiB

// A gathering buffer; -1 when it cannot be had.
void BufferMake(std::optional<ScratchBuffer>& buffer, std::uint64_t bytes) {
    try {
        buffer.emplace(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        throw Exception(code::kCreateFailed, u"Unable to allocate memory for block mode read!",
                        "FileBlockRead", 31);
    }
}

// Strided: value i at base + i * blockSize.
void StridedRead(IFileIO& file, std::uint64_t base, std::uint64_t blockSize, std::uint32_t s,
                 std::uint64_t n, unsigned char* out) {
    if (blockSize < s || blockSize > kDirectSpan) {
        // Overlapping or large blocks: one read of one value each, straight into the values.
        for (std::uint64_t i = 0; i < n; ++i) {
            file.ReadAt(base + i * blockSize, s, out + i * s);
        }
        return;
    }
    // Whole blocks of just over 1 MiB, no more than the request spans.
    const std::uint64_t perRead = std::min(kDirectSpan / blockSize + 1, n);
    std::optional<ScratchBuffer> buffer;
    BufferMake(buffer, perRead * blockSize);
    unsigned char* data = buffer->Get();
    std::uint64_t position = base;
    for (std::uint64_t remaining = n; remaining != 0;) {
        const std::uint64_t j = std::min(perRead, remaining);
        // The last read of the request ends at the last value's last byte.
        file.ReadAt(position, (j - 1) * blockSize + s, data);
        for (std::uint64_t b = 0; b < j; ++b, out += s) std::memcpy(out, data + b * blockSize, s);
        position += j * blockSize;
        remaining -= j;
    }
}

// Blocks of k values: value i at base + (i / k) * blockSize + (i % k) * s.
void BlocksRead(IFileIO& file, std::uint64_t base, std::uint64_t blockSize, std::uint64_t k,
                std::uint32_t s, std::uint64_t start, std::uint64_t n, unsigned char* out) {
    std::uint64_t block = start / k;
    std::uint64_t inBlock = start % k;
    const std::uint64_t m = std::min<std::uint64_t>(n, 1024);
    std::uint64_t spanOfM = 0;
    std::uint64_t blockBytes = 0;  // k * s: no overflow once the layout is in range
    const bool blockFits = MulChecked(k, s, blockBytes) && blockBytes <= blockSize;
    if (!blockFits || !MulChecked(blockSize, m, spanOfM) || spanOfM >= kDirectSpan) {
        // Straight into the values, one read per block.
        for (std::uint64_t remaining = n; remaining != 0; ++block, inBlock = 0) {
            const std::uint64_t v = std::min(remaining, k - inBlock);
            ReadPieces(file, base + block * blockSize + inBlock * s, v * s, out);
            out += v * s;
            remaining -= v;
        }
        return;
    }
    // Buffered: batches of whole blocks spanning about 1 MiB (at least m blocks, no more than the
    // request needs), each read from the first value it needs to the last value's last byte.
    const std::uint64_t blocksNeeded = (inBlock + n - 1) / k + 1;
    const std::uint64_t perBatch =
        std::min(blocksNeeded, std::max<std::uint64_t>(m, kDirectSpan / blockSize));
    std::optional<ScratchBuffer> buffer;
    BufferMake(buffer, (perBatch - 1) * blockSize + blockBytes);
    unsigned char* data = buffer->Get();
    for (std::uint64_t remaining = n; remaining != 0;) {
        // The blocks of this batch and the values each one gives.
        std::uint64_t blocks = 0;
        std::uint64_t values = 0;
        std::uint64_t lastEnd = 0;
        for (std::uint64_t left = remaining, first = inBlock; left != 0 && blocks < perBatch;
             ++blocks, first = 0) {
            const std::uint64_t v = std::min(left, k - first);
            lastEnd = first + v;
            values += v;
            left -= v;
        }
        const std::uint64_t from = block * blockSize + inBlock * s;
        const std::uint64_t to = (block + blocks - 1) * blockSize + lastEnd * s;
        file.ReadAt(base + from, to - from, data);
        std::uint64_t first = inBlock;
        for (std::uint64_t b = 0, left = values; b < blocks; ++b, first = 0) {
            const std::uint64_t v = std::min(left, k - first);
            std::memcpy(out, data + (block + b) * blockSize + first * s - from, v * s);
            out += v * s;
            left -= v;
        }
        block += blocks;
        inBlock = 0;
        remaining -= values;
    }
}

}  // namespace

void FileBlockRead(const ChannelInfo& info, IFileIO& file, const std::uint64_t* start,
                   const std::uint64_t* count, void* values) {
    const std::uint64_t n = *count;
    if (n == 0) return;
    const std::uint64_t k = info.valuesPerScan;
    if (k == 0) {
        throw Exception(code::kSizeRule, u"A block must include at least one value!",
                        "FileBlockRead", 128);
    }
    const std::uint32_t s = SizeOfType(info.dataType);
    // The last value's last byte must lie below 2^63; every address below it then does too.
    const std::uint64_t last = *start + (n - 1);
    std::uint64_t base = 0;
    std::uint64_t lastBlockStart = 0;
    std::uint64_t lastValue = 0;
    std::uint64_t end = 0;
    if (last < *start || !AddChecked(info.byteOffset, info.blockOffset, base) ||
        !MulChecked(last / k, info.blockSize, lastBlockStart) ||
        !AddChecked(base, lastBlockStart, lastValue) ||
        !RangeEnd(lastValue, (last % k) + 1, s, end)) {
        PositionLimitRaise("FileBlockRead", 141);
    }
    auto* out = static_cast<unsigned char*>(values);
    if (k == 1) {
        StridedRead(file, base + *start * info.blockSize, info.blockSize, s, n, out);
    } else {
        BlocksRead(file, base, info.blockSize, k, s, *start, n, out);
    }
}

}  // namespace oq::util::file::bin
