// POSIX backend: the wide paths of the platform interface as the system's UTF-8 paths, and the
// system's names back as wide text.
#pragma once

#include <cstddef>
#include <string>

namespace oq::platform::posix {

// Turns every '\' into '/' and converts to UTF-8. A lone surrogate has no UTF-8 form (its
// replacement character would name another file): false with the last error 123 (the name's
// syntax is incorrect) and errno EILSEQ.
bool NativePath(const char16_t* path, std::string& out);

// A system name as wide text. False for bytes that are not valid UTF-8: their replacement form
// could not name the file back.
bool WideName(const char* name, std::size_t length, std::u16string& out);

}  // namespace oq::platform::posix
