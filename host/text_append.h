// Appending narrow texts to a wide string while a message is built: these never fail on the
// text itself, only the string's own growth can throw.
#pragma once

#include "foundation/string_base.h"

namespace DataCache {

// Code page 0 text (UTF-8 on POSIX), as MultiByteToWideChar with flags 0 converts it: each
// invalid sequence becomes U+FFFD. A text of more than 2^31 - 1 bytes is cut there.
void AppendAnsiLossy(oq::rgo::String& text, const char* first, const char* last);
// UTF-8 bytes on every system, by the same rule.
void AppendUtf8Lossy(oq::rgo::String& text, const char* first, const char* last);
// ASCII bytes, one unit each (numbers formatted by NumberCharsOf).
void AppendAscii(oq::rgo::String& text, const char* first, const char* last);

}  // namespace DataCache
