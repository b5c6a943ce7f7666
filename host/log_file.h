// The log's file: UTF-16LE text appended through a stream buffer, as the C runtime's "ab" stream
// keeps it. The buffer goes to the file when it is full, on Flush and on Close (the destructor
// closes); nothing is written per line. Nothing here reports a failure: a file that cannot be
// opened stays closed, and bytes that cannot be written are dropped.
#pragma once

#include <cstdint>

namespace DataCache::Logging {

class LogFile {
  public:
    LogFile() = default;
    ~LogFile() { Close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const noexcept { return fd >= 0; }
    // Opens `path` for append (created when missing, never truncated, shared with other writers
    // as the C runtime's streams are). A file that did not exist before gets the byte-order mark
    // U+FEFF, written out at once. Does nothing while a file is open.
    void Open(const char16_t* path) noexcept;
    // `count` units as little-endian bytes into the buffer; nothing when no file is open.
    void Write(const char16_t* text, std::uint32_t count) noexcept;
    // Writes the buffer out.
    void Flush() noexcept;
    // Writes the buffer out and closes the file, when one is open.
    void Close() noexcept;

  private:
    static constexpr std::uint32_t kBufferBytes = 4096;
    static_assert(kBufferBytes % 2 == 0, "the buffer holds whole units");

    int fd = -1;
    std::uint32_t used = 0;
    unsigned char buffer[kBufferBytes];
};

}  // namespace DataCache::Logging
