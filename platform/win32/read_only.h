// Win32 backend: the read-only attribute, asked for before writing or replacing a file. Windows
// refuses to write or replace such a file itself; wine lets root do both.
#pragma once

namespace oq::platform::win32 {

// Whether the path names an existing file (not a directory) with the read-only attribute. The
// last error is left as it was.
bool IsReadOnlyFile(const char16_t* path);

}  // namespace oq::platform::win32
