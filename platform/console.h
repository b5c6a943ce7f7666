// The console: wide text written to stdout as UTF-8, through stdout's narrow stream only (never
// a wide-oriented stream, so narrow writes of the host to stdout mix safely).
#pragma once

#include <string>

namespace oq::platform {

// Writes a NUL-terminated UTF-16 text to stdout as UTF-8; a lone surrogate becomes U+FFFD, a
// null text writes nothing. Buffered by stdout; never fails (errors are dropped).
void ConsoleWrite(const char16_t* text);
// Flushes stdout.
void ConsoleFlush();

// Test hook, per thread: while `capture` is set, ConsoleWrite appends the UTF-8 bytes to it and
// writes nothing to stdout, and ConsoleFlush does nothing. Null switches the hook off.
void ConsoleCaptureSet(std::string* capture);

}  // namespace oq::platform
