// A heap byte array with every byte set to one value, freed when the buffer is destroyed.
#pragma once

#include <cstdint>

namespace oq::util::file {

class ByteBuffer {
  public:
    // Allocates `size` bytes from the task allocator (none for 0) and fills them with `fill`;
    // throws rgo::BadAllocation when the memory cannot be had.
    ByteBuffer(std::uint32_t size, std::uint8_t fill);
    virtual ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // The byte at `offset`, unchecked (a debug build asserts offset < size).
    std::uint8_t* At(std::uint32_t offset) const noexcept;
    std::uint32_t Size() const noexcept { return size; }

  private:
    std::uint8_t* data;
    std::uint32_t size;
};

}  // namespace oq::util::file
