// A file of the C runtime's numbered files, opened by a wide path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/string_base.h"

namespace oq::rgo::osdep {

// One descriptor, -1 while closed; closed when destroyed. Not copyable. Failures throw
// PosixError with the C runtime's errno.
class BinaryFile {
public:
    // Mode bits of Open. Exclusive (create only a new file) is the library's own addition.
    enum : std::uint32_t {
        kRead = 1,
        kWrite = 2,
        kReadWrite = 4,
        kTruncate = 8,
        kCreate = 16,
        kExclusive = 32,
    };

    BinaryFile() noexcept = default;
    ~BinaryFile() { Close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens in binary mode; a created file is not read-only. An open object throws at
    // ("BinaryFile", 87), a failed open at ("BinaryFile", 129).
    void Open(const String& path, std::uint32_t mode);
    bool IsOpen() const noexcept { return fd != -1; }

    // The bytes read (0 at the end) or written, or -1 on failure. A count above 2^32 - 1 throws
    // OutOfRange at (NumericCast, 67).
    std::int64_t Read(void* buffer, std::size_t count);
    std::int64_t Write(const void* buffer, std::size_t count);

    // Commits the written data to the disk; failure throws at ("BinaryFile", 227).
    void Flush();
    // Sets the size; failure throws at ("BinaryFile", 272).
    void SetSize(std::int64_t size);
    // Closes the descriptor when open; returns false when closing failed.
    bool Close() noexcept;

    int fd = -1;
};

}  // namespace oq::rgo::osdep
