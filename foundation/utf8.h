// UTF-8 of the serialised string: each 16-bit unit encoded on its own (a surrogate pair becomes
// six bytes), and sequences of at most three bytes decoded.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "foundation/text_array.h"

namespace oq::rgo {

inline constexpr std::uint64_t kNoUtf8Maximum = std::numeric_limits<std::uint64_t>::max();

// Bytes the encoding takes; stops before the first unit that would pass `maximum`, or at 64-bit
// overflow, and returns that partial sum. Null or empty gives 0.
std::uint64_t Utf8Length(const char16_t* first, const char16_t* last,
                         std::uint64_t maximum = kNoUtf8Maximum);
std::uint64_t Utf8LengthZ(const char16_t* text, std::uint64_t maximum = kNoUtf8Maximum);

// New array of the UTF-8 bytes plus a terminating 0; a null text gives only the 0.
TextArray<char> WideToUtf8(const char16_t* first, const char16_t* last);
TextArray<char> WideToUtf8Z(const char16_t* text);

// Units the decoding yields; validates the whole input first. Invalid input throws
// InvalidSequence at (Utf8ToWide, 52/61/117/139).
std::uint32_t Utf16Length(const char* bytes, std::uint32_t count);
// New array of the decoded units plus a terminating 0; a null pointer gives only the 0.
TextArray<char16_t> Utf8ToWide(const char* bytes, std::uint32_t count);
// One sequence from `lead` (never reading at or past `end`): its length in bytes (1, 2 or 3)
// and, unless lengthOnly, its unit.
std::uint32_t Utf8DecodeOne(const char* lead, const char* end, bool lengthOnly, char16_t* unit);

}  // namespace oq::rgo
