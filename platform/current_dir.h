// The process's current directory.
#pragma once

#include <string>

namespace oq::platform {

// Returns false with the last error set on failure (a removed directory gives 2).
bool CurrentDirectoryGet(std::u16string& path);
bool CurrentDirectorySet(const char16_t* path);

}  // namespace oq::platform
