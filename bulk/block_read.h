// Reading values of block-layout channels.
#pragma once

#include <cstdint>

#include "bulk/channel_info.h"
#include "foundation/file_io.h"

namespace oq::util::file::bin {

// Reads `count` values from value `start` of a block-layout record (blockSize not 0) into
// `values`, in file byte order. valuesPerScan 1 is the strided layout, any other the blocks of
// several values (0: -8 "A block must include at least one value!"). Nothing happens for a count
// of 0. A value that would lie at or past 2^63 raises -8 "Channel exceeds the largest file
// position!"; a buffer that cannot be had -1 "Unable to allocate memory for block mode read!".
void FileBlockRead(const ChannelInfo& info, IFileIO& file, const std::uint64_t* start,
                   const std::uint64_t* count, void* values);

}  // namespace oq::util::file::bin
