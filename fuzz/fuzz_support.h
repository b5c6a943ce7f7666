// What every fuzz target shares: Xerces started once for the process, the input as wide text,
// and the log's debugger channel kept inside the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace oq::fuzz {

// Starts Xerces (once) and captures the debugger output, which each input clears.
void ProcessStart();

// The captured debugger output of the current input.
std::u16string& DebugLines();

// The bytes read as UTF-8 (a byte that starts no valid sequence becomes U+FFFD; NUL stays).
std::u16string Utf16(const std::uint8_t* data, std::size_t size);

// A folder of this process's own below the temporary directory, made on the first call (the
// fuzz runs give each target a private /tmp).
const std::u16string& ScratchFolder();

}  // namespace oq::fuzz
