// CrtWrite's loop, the same on every backend: it writes a whole buffer in the pieces that the
// write fault seam lets through, one backend write call a piece.
#pragma once

#include <cstddef>
#include <cstdint>

namespace oq::platform::detail {

// One write of the system: the bytes it moved (0 when it moved none), or -1 with errno set.
using WriteCall = std::int64_t (*)(int fd, const char* bytes, std::size_t count);

// Writes all `count` bytes through `write`, at most `maxPiece` a call. Returns `count`, or -1
// with errno set when the seam's limit is reached, a write fails, or a write moves nothing
// (ENOSPC: a full disk).
std::int64_t CrtWriteLoop(int fd, const void* buffer, std::uint32_t count, std::size_t maxPiece,
                          WriteCall write);

}  // namespace oq::platform::detail
