// Opening a file for reading only when it is a regular file on a disk, for input named by
// documents: a named pipe, socket or device would block the reader or read what is not a file.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace oq::platform {

// ERROR_BAD_FILE_TYPE: the path names no regular file.
inline constexpr std::uint32_t kErrorNotRegularFile = 222;

// FileOpen(path, FileAccess::Read, FileDisposition::OpenExisting) for a regular file only;
// anything else is closed again and refused with kErrorNotRegularFile. POSIX: opened without
// blocking (a FIFO without a writer would block the open) and checked on the descriptor
// (S_ISREG). Windows: GetFileType of the handle must be FILE_TYPE_DISK.
FileHandle FileOpenRegular(const char16_t* path);

}  // namespace oq::platform
