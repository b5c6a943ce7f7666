// What each backend supplies to the debugger-output and console sinks; the capture hooks and the
// chunking of long texts are shared by both backends.
#pragma once

namespace oq::platform::backend {

// OutputDebugStringW of a NUL-terminated text (POSIX: nothing).
void DebugOutputSystem(const char16_t* text);

// UTF-16 to UTF-8: `length` (> 0) units of `text`, a lone surrogate as U+FFFD. `out` holds at
// least 3 bytes per unit. Returns the number of bytes written, 0 on failure.
int Utf8FromUtf16(const char16_t* text, int length, char* out, int capacity);

}  // namespace oq::platform::backend
