// The thread's last error in Win32 numbering, and the system texts of error numbers.
#pragma once

#include <cstdint>
#include <string>

namespace oq::platform {

// Win32 error numbers that the platform reports.
enum : std::uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorNotSameDevice = 17,
    kErrorWriteProtect = 19,
    kErrorSharingViolation = 32,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorInsufficientBuffer = 122,
    kErrorInvalidName = 123,
    kErrorDiskFull = 112,
    kErrorDirNotEmpty = 145,
    kErrorAlreadyExists = 183,
    kErrorFilenameExcedRange = 206,
    kErrorNoUnicodeTranslation = 1113,
    kErrorIoDevice = 1117,
};

// GetLastError/SetLastError; on POSIX a thread-local value set by every failing platform call.
std::uint32_t LastErrorGet();
void LastErrorSet(std::uint32_t error);

// The system's English message text of an error number, as FormatMessage gives it (ending in
// ".\r\n"). Returns false, leaving `text` as it was, for a number without a text.
bool SystemMessageText(std::uint32_t error, std::u16string& text);
bool SystemMessageTextNarrow(std::uint32_t error, std::string& text);

// The C runtime's errno and its thread-safe text (strerror_r; strerror_s on Windows).
int ErrnoGet();
void ErrnoSet(int value);
std::string ErrnoText(int value);

}  // namespace oq::platform
