/*
 * Writes a buffer in pieces, asking WriteAllowance before each write and reporting the bytes moved
 * to WriteDone after it. An empty buffer returns 0 without a write.
 */
#include "platform/write_loop.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_faults.h"

namespace oq::platform::detail {

std::int64_t CrtWriteLoop(int fd, const void* buffer, std::uint32_t count, std::size_t maxPiece,
                          WriteCall write) {
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t left = count;
    while (left != 0) {
        const std::size_t allowed = WriteAllowance(std::min(left, maxPiece));
        if (allowed == 0) return -1;
        const std::int64_t put = write(fd, bytes, allowed);
        if (put < 0) return -1;
        // A write that moves nothing cannot complete: a full disk, as _write reports it.
        if (put == 0) {
            errno = ENOSPC;
            return -1;
        }
        WriteDone(static_cast<std::size_t>(put));
        // A short write just continues from where it stopped: of 10 bytes with 4 allowed, a write
        // of 3 leaves 7.
        bytes += put;
        left -= static_cast<std::size_t>(put);
    }
    return count;
}

}  // namespace oq::platform::detail
