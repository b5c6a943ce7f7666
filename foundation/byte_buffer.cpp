#include "foundation/byte_buffer.h"

#include <cassert>
#include <cstring>

#include "foundation/mem_alloc.h"

namespace oq::util::file {

ByteBuffer::ByteBuffer(std::uint32_t size, std::uint8_t fill)
    // No allocation for 0 bytes: malloc(0) may return null, which is no failure.
    : data(size == 0 ? nullptr : static_cast<std::uint8_t*>(rgo::MemAlloc(size))), size(size) {
    if (size != 0) std::memset(data, fill, size);
}

ByteBuffer::~ByteBuffer() {
    rgo::MemFree(data);
}

std::uint8_t* ByteBuffer::At(std::uint32_t offset) const noexcept {
    assert(offset < size);
    return data + offset;
}

}  // namespace oq::util::file
