/*
 * Opens an existing path for reading and hands back its handle only for disk files.
 */
#include "platform/file_regular.h"

#include <windows.h>

namespace oq::platform {

FileHandle FileOpenRegular(const char16_t* path) {
    const FileHandle file = FileOpen(path, FileAccess::Read, FileDisposition::OpenExisting);
    if (file == kInvalidFileHandle) return kInvalidFileHandle;
    if (GetFileType(reinterpret_cast<HANDLE>(file)) != FILE_TYPE_DISK) {
        CloseHandle(reinterpret_cast<HANDLE>(file));
        // Set after CloseHandle, which could otherwise replace the last error.
        SetLastError(kErrorNotRegularFile);
        return kInvalidFileHandle;
    }
    return file;
}

}  // namespace oq::platform
