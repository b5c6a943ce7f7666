/*
 * Buffers UTF-16 units as little-endian bytes and appends them to a file descriptor, where a
 * negative descriptor means closed.
 */
#include "host/log_file.h"

#include "platform/fs.h"

namespace DataCache::Logging {

namespace pf = oq::platform;

void LogFile::Open(const char16_t* path) noexcept {
    if (IsOpen()) return;
    pf::PathInfo info;
    // Must be asked before the open, which creates a missing file and would make every file look
    // old.
    const bool existed = pf::PathInfoGet(path, info);
    fd = pf::CrtOpen(path, pf::kCrtWrOnly | pf::kCrtAppend | pf::kCrtCreat | pf::kCrtBinary,
                     pf::kCrtModeRead | pf::kCrtModeWrite);
    if (fd < 0 || existed) return;
    const char16_t mark = 0xFEFF;
    Write(&mark, 1);
    Flush();
}

void LogFile::Write(const char16_t* text, std::uint32_t count) noexcept {
    if (!IsOpen()) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Both sizes are even, so a buffer that is not full has room for both bytes. U+20AC is
        // stored as AC 20.
        if (used == kBufferBytes) Flush();
        buffer[used++] = static_cast<unsigned char>(text[i] & 0xFF);
        buffer[used++] = static_cast<unsigned char>(text[i] >> 8);
    }
}

void LogFile::Flush() noexcept {
    if (IsOpen() && used != 0) pf::CrtWrite(fd, buffer, used);
    // Reset even after a failed write, so those bytes are not retried.
    used = 0;
}

void LogFile::Close() noexcept {
    if (!IsOpen()) return;
    Flush();
    pf::CrtClose(fd);
    fd = -1;
}

}  // namespace DataCache::Logging
