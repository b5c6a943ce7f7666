// The debugger's output channel (OutputDebugStringW). POSIX has no such channel: the text goes
// nowhere, and nothing is printed to stderr.
#pragma once

#include <string>

namespace oq::platform {

// Passes a NUL-terminated text to the debugger; a null text passes nothing. Never fails.
void DebugOutputWrite(const char16_t* text);

// Test hook, per thread: while `capture` is set, DebugOutputWrite appends the text to it and
// passes nothing to the debugger. Null switches the hook off.
void DebugOutputCaptureSet(std::u16string* capture);

}  // namespace oq::platform
