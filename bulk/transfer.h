// Transfers of the engine through a byte file, in pieces of at most the file's block size (the
// byte file passes 32-bit counts to the system), and a scratch buffer of the task allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/file_io.h"
#include "foundation/mem_alloc.h"

namespace oq::util::file::bin {

// Exactly `length` bytes at `position` (a short read raises -14).
void ReadPieces(IFileIO& file, std::uint64_t position, std::uint64_t length, void* target);
// `length` bytes at `position`.
void WritePieces(IFileIO& file, std::uint64_t position, std::uint64_t length, const void* source);
// `length` bytes at the current position, sequentially.
void WriteSequential(IFileIO& file, std::uint64_t length, const void* source);

// Uninitialised bytes from the task allocator (rgo::BadAllocation when they cannot be had).
class ScratchBuffer {
  public:
    explicit ScratchBuffer(std::size_t bytes)
        : data(static_cast<unsigned char*>(rgo::MemAlloc(bytes == 0 ? 1 : bytes))) {}
    ~ScratchBuffer() { rgo::MemFree(data); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    unsigned char* Get() const noexcept { return data; }

  private:
    unsigned char* data;
};

}  // namespace oq::util::file::bin
