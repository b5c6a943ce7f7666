// The cursor functions of serialised values: a byte cursor, passed by reference, that each call
// advances, and the end of its buffer. Writing past the end throws BufferOverflow, reading past
// it DeserializationError (neither located); the cursor then stays where it was.
#pragma once

#include <cstdint>

namespace oq::rgo {

// Writing.
void FlattenU32(std::uint8_t*& cursor, const std::uint8_t* limit, std::uint32_t value);
void FlattenByte(std::uint8_t*& cursor, const std::uint8_t* limit, std::uint8_t value);
void FlattenBytes(std::uint8_t*& cursor, const std::uint8_t* limit, const void* bytes,
                  std::uint32_t count);
// n when at least n bytes remain, else BufferOverflow.
std::uint32_t FlattenRoom(const std::uint8_t* cursor, const std::uint8_t* limit, std::uint32_t n);

// Reading.
std::uint32_t UnflattenU32(const std::uint8_t*& cursor, const std::uint8_t* limit);
void UnflattenBytes(const std::uint8_t*& cursor, const std::uint8_t* limit, void* bytes,
                    std::uint32_t count);
// n when at least n bytes remain, else DeserializationError.
std::uint32_t UnflattenRoom(const std::uint8_t* cursor, const std::uint8_t* limit,
                            std::uint32_t n);

// Whether a 0 unit occurs in [position, limit); false for an empty range.
bool ContainsZeroUnit(const char* position, const char* limit);
bool ContainsZeroUnit(const char16_t* position, const char16_t* limit);

}  // namespace oq::rgo
