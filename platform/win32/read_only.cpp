/*
 * Reads a path's attributes to tell whether it is a read-only file.
 */
#include "platform/win32/read_only.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace oq::platform::win32 {

bool IsReadOnlyFile(const char16_t* path) {
    const DWORD saved = GetLastError();
    const DWORD attributes = GetFileAttributesW(W(path));
    SetLastError(saved);
    // A read-only directory has both masked bits set, so the comparison fails for it.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ==
               FILE_ATTRIBUTE_READONLY;
}

}  // namespace oq::platform::win32
